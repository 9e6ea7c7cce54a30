#!/usr/bin/env bash
# Uploads a 256 MiB file to Azurite and to the tests' fake B2 server through our clients and through curl sending
# the same requests (B2: authorize, upload ticket, one upload with its SHA-1; Azure: one Put Blob), and prints the
# best time of each and the ratio to curl. B2's times include the hashing: openssl's SHA-1 for curl's upload. A
# diagnostic of the clients alone: bench/run-all.sh times the program as a user starts it.
# Needs a build with FERRYWING_TESTS=ON (for the test peers): FERRYWING_BUILD_DIR=... bench/connector-upload.sh [runs]
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
runs=${1:-3}

# shellcheck source=/dev/null
source "$root/tests/support/peers/35-test-ca.sh"
# Azurite frees deleted blobs only minutes later: room for every run of both sides.
FW_TEST_AZURE_MEMORY_MIB=$(((runs * 2 * file_mib) + 1024))
# shellcheck source=/dev/null
source "$root/tests/support/peers/40-azurite.sh"
export FERRYWING_TEST_CA_FILE=$FW_TEST_TLS_CA XDG_CONFIG_HOME=$peer_folder/config XDG_DATA_HOME=$peer_folder/data \
  XDG_STATE_HOME=$peer_folder/state

# --- B2: a part size above the file's, so both send it in one request.
"$build_dir/bench/fake_b2_server" "$FW_TEST_TLS_CERT" "$FW_TEST_TLS_KEY" $((512 << 20)) >"$peer_folder/b2.port" &
b2_pid=$!
cleanups+=("kill $b2_pid")
for _ in $(seq 100); do [ -s "$peer_folder/b2.port" ] && break; sleep 0.1; done
b2_port=$(head -n1 "$peer_folder/b2.port")
b2_map="api.backblazeb2.com:443:127.0.0.1:$b2_port,pod.backblazeb2.com:443:127.0.0.1:$b2_port"
account=acct0001 key=K001secretApplicationKey bucket_id=bucket0001 bucket=ferrywing-bucket

b2_curl() {
  local c=(curl -sS --fail --cacert "$FW_TEST_TLS_CA" --connect-to "api.backblazeb2.com:443:127.0.0.1:$b2_port"
    --connect-to "pod.backblazeb2.com:443:127.0.0.1:$b2_port")
  local auth token ticket url upload_token sha1
  auth=$("${c[@]}" -u "$account:$key" https://api.backblazeb2.com/b2api/v1/b2_authorize_account)
  token=$(sed -E 's/.*"authorizationToken":"([^"]*)".*/\1/' <<<"$auth")
  ticket=$("${c[@]}" -H "Authorization: $token" -d "{\"bucketId\":\"$bucket_id\"}" \
    https://api.backblazeb2.com/b2api/v1/b2_get_upload_url)
  url=$(sed -E 's/.*"uploadUrl":"([^"]*)".*/\1/' <<<"$ticket")
  upload_token=$(sed -E 's/.*"authorizationToken":"([^"]*)".*/\1/' <<<"$ticket")
  sha1=$(openssl dgst -sha1 -r "$file" | cut -d' ' -f1)
  "${c[@]}" -o /dev/null -X POST -T "$file" -H "Authorization: $upload_token" -H "X-Bz-File-Name: curl.bin" \
    -H "Content-Type: application/octet-stream" -H "X-Bz-Content-Sha1: $sha1" -H "Expect:" "$url"
}

b2_ours() {
  "$build_dir/bench/connector_upload" b2 "$b2_map" "$account" "$key" "$bucket_id" "$bucket" "$file" ours.bin \
    2>"$peer_folder/b2-ours.log" || { cat "$peer_folder/b2-ours.log" >&2; exit 1; }
}

# --- Azure
azure_host="$FW_TEST_AZURE_ACCOUNT.blob.core.windows.net"
azure_map="$azure_host:443:127.0.0.1:$FW_TEST_AZURE_PORT"
sas=$(python3 - "$FW_TEST_AZURE_ACCOUNT" "$FW_TEST_AZURE_KEY" <<'PY'
import base64, datetime, hashlib, hmac, sys, urllib.parse
account, key = sys.argv[1], sys.argv[2]
expiry = (datetime.datetime.utcnow() + datetime.timedelta(hours=2)).strftime("%Y-%m-%dT%H:%M:%SZ")
to_sign = "\n".join([account, "rwdlac", "b", "sco", "", expiry, "", "https", "2021-08-06", "", ""])
sig = base64.b64encode(hmac.new(base64.b64decode(key), to_sign.encode(), hashlib.sha256).digest()).decode()
quote = lambda text: urllib.parse.quote(text, safe="")
print("?sv=2021-08-06&ss=b&srt=sco&sp=rwdlac&se=%s&spr=https&sig=%s" % (quote(expiry), quote(sig)))
PY
)
curl -sS --fail -o /dev/null --cacert "$FW_TEST_TLS_CA" --connect-to "$azure_map" -X PUT -H "x-ms-version: 2021-08-06" \
  "https://$azure_host/bench${sas}&restype=container"
azure_curl() {
  curl -sS --fail -o /dev/null --cacert "$FW_TEST_TLS_CA" --connect-to "$azure_map" -T "$file" \
    -H "x-ms-version: 2021-08-06" -H "x-ms-blob-type: BlockBlob" "https://$azure_host/bench/curl.bin$sas"
}

azure_ours() {
  "$build_dir/bench/connector_upload" azure "$azure_map" "$FW_TEST_AZURE_ACCOUNT" bench "$sas" "$file" ours.bin \
    2>"$peer_folder/azure-ours.log" || { cat "$peer_folder/azure-ours.log" >&2; exit 1; }
}

b2_ours_times=() b2_curl_times=() azure_ours_times=() azure_curl_times=()
for ((run = 0; run < runs; run++)); do
  b2_curl_times+=("$(seconds_of b2_curl)")
  b2_ours_times+=("$(b2_ours)")
  azure_curl_times+=("$(seconds_of azure_curl)")
  azure_ours_times+=("$(azure_ours)")
done
for name in ours.bin curl.bin; do
  curl -sS --fail --cacert "$FW_TEST_TLS_CA" --connect-to "$azure_map" -H "x-ms-version: 2021-08-06" \
    "https://$azure_host/bench/$name$sas" | cmp -s "$file" - \
    || { echo "Azure $name differs from the file" >&2; exit 1; }
done

report() {
  local name=$1 ours_best curl_best
  shift
  curl_best=$(best "${@:1:$runs}")
  ours_best=$(best "${@:$((runs + 1))}")
  printf '%-6s curl %6.3f s   ours %6.3f s   ratio to curl %.3fx (goal at most 1.1x, best of %d)\n' "$name" \
    "$curl_best" "$ours_best" "$(ratio "$ours_best" "$curl_best")" "$runs"
}
report B2 "${b2_curl_times[@]}" "${b2_ours_times[@]}"
report Azure "${azure_curl_times[@]}" "${azure_ours_times[@]}"
