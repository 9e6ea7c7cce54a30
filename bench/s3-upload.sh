#!/usr/bin/env bash
# Uploads a 256 MiB file to a loopback s3rver through our S3 client and through curl --aws-sigv4 (its payload hash
# computed beforehand with openssl, as curl does not hash an upload body), alternating, and prints min/median/max of
# the times, hashing included, and of the per-run ratios to curl. Needs a build with FERRYWING_TESTS=ON (for the s3rver packages):
# FERRYWING_BUILD_DIR=... bench/s3-upload.sh [runs]
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
runs=${1:-3}

# shellcheck source=/dev/null
source "$root/tests/support/peers/20-s3rver.sh"
[ -n "${FW_TEST_S3_PORT:-}" ] || { echo "no s3rver peer" >&2; exit 1; }

server="127.0.0.1:$FW_TEST_S3_PORT"

curl_put() {
  local hash
  hash=$(openssl dgst -sha256 -r "$file" | cut -d' ' -f1)
  curl -sS --fail -o /dev/null --aws-sigv4 "aws:amz:us-east-1:s3" --user "$FW_TEST_S3_ACCESS_KEY:$FW_TEST_S3_SECRET" \
    -H "x-amz-content-sha256: $hash" -H "Content-Type: application/octet-stream; charset=utf-8" \
    -H "x-amz-acl: public-read" -H "Cache-Control: max-age=31536000" \
    -T "$file" "http://$server/$FW_TEST_S3_BUCKET/curl.bin"
}

ours() {
  "$build_dir/bench/s3_upload" "$server" "$FW_TEST_S3_ACCESS_KEY" "$FW_TEST_S3_SECRET" "$FW_TEST_S3_BUCKET" "$file" \
    ours.bin 2>"$peer_folder/ours.log" || { cat "$peer_folder/ours.log" >&2; exit 1; }
}

stored() { cat "$s3rver_folder/data/$FW_TEST_S3_BUCKET/$1._S3rver_object"; }

ours_times=() curl_times=()
for ((run = 0; run < runs; run++)); do
  curl_times+=("$(seconds_of curl_put)")
  ours_times+=("$(ours)")
done
for name in ours.bin curl.bin; do
  cmp -s "$file" <(stored "$name") || { echo "$name differs from the file" >&2; exit 1; }
done

echo "$file_mib MiB to s3rver, $runs alternating runs (hashing included; goal at most 1.0x at the median)"
report "curl --aws-sigv4:" curl_times
report "QVS3Manager put:" ours_times curl_times
