#!/usr/bin/env bash
# The real program under Xvfb, started with a crafted property list of a few hundred bytes that stands for 2^31
# values (lists that hold the same list twice, 30 levels deep) where it keeps its own files:
#  - as the unsaved history rows ("History-unsaved.plist"): the endpoint answers, and a file shared with
#    ferrywing-share reaches the SSH peer;
#  - as the settings file: the endpoint answers.
# Exit 77 (skipped) without Xvfb, trayer, xdotool, python3 or the SSH peer and Secret Service of ./test.sh.
#   crafted-files-end-to-end.sh FERRYWING FERRYWING_SHARE SETTINGS_TOOL
set -euo pipefail
program=$1
share=$2
settings_tool=$3
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
port=34344

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools Xvfb trayer xdotool python3
require_ssh_peer
start_run crafted-files
start_display_and_home 1024x768
log="$work/ferrywing.log"
settings="$XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist"

crafted() { python3 "$source_dir/tests/support/plist_reference.py" write-plist "$1" "$2"; }
status() {
  python3 "$source_dir/tests/loopback-end-to-end/local-client.py" ask "$port" 'GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n'
}
endpoint_answers() {
  wait_for 60 grep -q "Interface listening on port $port" "$log" || { fail "$1: the endpoint did not start"; return; }
  [ "$(status)" = "HTTP/1.1 200 OK" ] || fail "$1: the endpoint did not answer"
}

connect_to_ssh_peer "$settings_tool" crafted >"$work/connection-key"
mkdir -p "$XDG_DATA_HOME/Ferrywing"
crafted "$XDG_DATA_HOME/Ferrywing/History-unsaved.plist" 'shared(30)'
start_launched "$program"
endpoint_answers "unsaved rows"
grep -q "The unsaved history items in .* cannot be read (the property list repeats shared values" "$log" ||
  fail "the refused rows were not logged"
head -c 4096 /dev/urandom >"$work/shared.bin"
FERRYWING_SHARE_CONNECTION=$(cat "$work/connection-key") timeout 60 "$share" "$work/shared.bin" \
  >"$work/share.log" 2>&1 ||
  fail "ferrywing-share: $(tail -n 5 "$work/share.log")"
uploaded() { find "$upload_folder" -type f -exec cmp -s "$work/shared.bin" {} \; -print | grep -q .; }
wait_for 120 uploaded || fail "the shared file did not reach the SSH peer"
stop_program

crafted "$settings" "{'k': shared(30)}"
: >"$log"
start_launched "$program"
endpoint_answers "settings file"
grep -q "cannot be read (the property list repeats shared values" "$log" || fail "the refused settings were not logged"
stop_program

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; end of the program log:"; tail -n 40 "$log"; exit 1; }
echo "crafted files end-to-end: the endpoint answered and the shared file arrived"
