# Sourced by test.sh: starts s3rver (an S3-compatible server) on loopback with the bucket the S3 suites use.
# The pinned s3rver needs a newer Node.js than Debian 12's (on 18 it answers 500 to every request), so the test
# packages bring their own.
# shellcheck source=tests/support/node-packages.sh
source "$root/tests/support/node-packages.sh"
# shellcheck source=tests/support/peer-ready.sh
source "$root/tests/support/peer-ready.sh"
s3rver_folder="$peer_folder/s3rver"
mkdir -p "$s3rver_folder"
"$test_node" "$test_packages/support/s3rver/start.js" "$s3rver_folder/data" mybucket \
  >"$s3rver_folder/port" 2>"$s3rver_folder/log" &
s3rver_pid=$!
cleanups+=("kill $s3rver_pid")

# start.js prints the port once it listens and the bucket exists.
peer_ready "$s3rver_pid" test -s "$s3rver_folder/port" || true
if ! FW_TEST_S3_PORT=$(head -n1 "$s3rver_folder/port") || [ -z "$FW_TEST_S3_PORT" ] \
  || ! (exec 3<>"/dev/tcp/127.0.0.1/$FW_TEST_S3_PORT") 2>/dev/null; then
  echo "s3rver did not start:" >&2
  cat "$s3rver_folder/log" >&2
  return 1
fi
export FW_TEST_S3_PORT
export FW_TEST_S3_ACCESS_KEY=S3RVER FW_TEST_S3_SECRET=S3RVER FW_TEST_S3_BUCKET=mybucket
