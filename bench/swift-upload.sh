#!/usr/bin/env bash
# Uploads a 256 MiB file to the tests' OpenStack Swift through our Cloud Files client and through `swift upload`
# (python3-swiftclient) of the same file, and prints the best time of each and the ratio. Both authenticate and send
# the file in one PUT; both hash it with MD5 (ours before sending, as the "ETag" Swift checks; swiftclient while
# sending, to compare with the reply).
# Needs a build with FERRYWING_TESTS=ON (for the test peers): FERRYWING_BUILD_DIR=... bench/swift-upload.sh [runs]
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
runs=${1:-3}

# shellcheck source=/dev/null
source "$root/tests/support/peers/35-test-ca.sh"
# shellcheck source=/dev/null
source "$root/tests/support/peers/50-swift.sh"
export FERRYWING_TEST_CA_FILE=$FW_TEST_TLS_CA XDG_CONFIG_HOME=$peer_folder/config XDG_DATA_HOME=$peer_folder/data \
  XDG_STATE_HOME=$peer_folder/state
auth="https://127.0.0.1:$FW_TEST_SWIFT_PORT/auth/v1.0"
swift_command=(/usr/bin/swift --os-cacert "$FW_TEST_TLS_CA" -A "$auth" -U test:tester -K testing)
"${swift_command[@]}" post bench

ours() {
  "$build_dir/bench/rackspace_upload" "$auth" test:tester testing bench "$file" ours.bin >/dev/null
}
theirs() {
  "${swift_command[@]}" upload bench "$file" --object-name swift.bin >/dev/null
}

ours_times=() swift_times=()
for _ in $(seq "$runs"); do
  ours_times+=("$(seconds_of ours)")
  swift_times+=("$(seconds_of theirs)")
done
ours_best=$(best "${ours_times[@]}")
swift_best=$(best "${swift_times[@]}")
echo "256 MiB to Swift: ours ${ours_best}s, swift upload ${swift_best}s, ratio $(ratio "$ours_best" "$swift_best")"
