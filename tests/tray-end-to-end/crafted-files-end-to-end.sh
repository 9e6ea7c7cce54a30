#!/usr/bin/env bash
# The real program under Xvfb, started with crafted property lists where it keeps its own files: a few hundred bytes
# that stand for 2^31 values (lists that hold the same list twice, 30 levels deep), or tens of kilobytes that stand
# for a gigabyte of text (a list that holds the same long string many times):
#  - as the unsaved history rows ("History-unsaved.plist"): the endpoint answers, and a file shared with
#    ferrywing-share reaches the SSH peer;
#  - as the settings file: the endpoint answers.
# Each is refused before it is read: the program's peak resident memory stays far below what reading would take.
# A settings file of 130,000 small values (260 KB), which took minutes to read, is read and kept whole.
# Temporary files that writes killed before their rename left in the program's folders are removed at the start,
# those of writes another process may have in hand are not, nor other hidden files of the same shape.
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
refused() { wait_for 60 grep -q "$2.* cannot be read (the property list repeats shared $3" "$log" || fail "$1 not refused"; }
# Reading the crafted lists took gigabytes; the program itself, under the sanitizers, a few hundred megabytes.
peak_memory_bounded() {
  local peak
  peak=$(awk '/^VmHWM/ { print int($2 / 1024) }' "/proc/$app_pid/status")
  echo "$1: peak resident memory $peak MB"
  [ "$peak" -lt 1024 ] || fail "$1: the program's resident memory reached $peak MB"
}

connect_to_ssh_peer "$settings_tool" crafted >"$work/connection-key"
mkdir -p "$XDG_DATA_HOME/Ferrywing"
crafted "$XDG_DATA_HOME/Ferrywing/History-unsaved.plist" 'shared(30)'
for folder in "$XDG_CONFIG_HOME/Ferrywing" "$XDG_DATA_HOME/Ferrywing"; do
  touch -d '1 hour ago' "$folder/.net.quorvo.Ferrywing.plist.ferrywing-k1Ll3d" "$folder/.history.sqlite.backup"
  touch "$folder/.History-unsaved.plist.ferrywing-Inhand"
done
start_launched "$program"
endpoint_answers "unsaved rows"
refused "the unsaved rows" "The unsaved history items in" values
peak_memory_bounded "unsaved rows"
for folder in "$XDG_CONFIG_HOME/Ferrywing" "$XDG_DATA_HOME/Ferrywing"; do
  [ ! -e "$folder/.net.quorvo.Ferrywing.plist.ferrywing-k1Ll3d" ] || fail "the killed write's file is still in $folder"
  [ -e "$folder/.History-unsaved.plist.ferrywing-Inhand" ] || fail "the file of a write in hand was removed from $folder"
  [ -e "$folder/.history.sqlite.backup" ] || fail "another program's hidden file was removed from $folder"
done
head -c 4096 /dev/urandom >"$work/shared.bin"
FERRYWING_SHARE_CONNECTION=$(cat "$work/connection-key") timeout 60 "$share" "$work/shared.bin" \
  >"$work/share.log" 2>&1 ||
  fail "ferrywing-share: $(tail -n 5 "$work/share.log")"
uploaded() { find "$upload_folder" -type f -exec cmp -s "$work/shared.bin" {} \; -print | grep -q .; }
wait_for 120 uploaded || fail "the shared file did not reach the SSH peer"
# Only a zip is an archive of the share helper's.
wait_for "$patience" grep -q "removing temporary file: .*/shared\.bin$" "$log" ||
  fail "the shared file was not removed once uploaded"
! grep -q "ZIP shared" "$log" || fail "a shared file that is no zip was logged as one: $(grep 'ZIP shared' "$log")"
stop_program

# 60 KB for 500 million characters.
crafted "$settings" "{'k': shared(30)}"
crafted "$XDG_DATA_HOME/Ferrywing/History-unsaved.plist" "['x' * 50000] * 10000"
: >"$log"
start_launched "$program"
endpoint_answers "settings file, unsaved rows of long strings"
refused "the settings" "$settings" values
refused "the unsaved rows of long strings" "The unsaved history items in" "strings and data"
peak_memory_bounded "settings file, unsaved rows of long strings"
stop_program

# 120 KB for 2.7 billion.
crafted "$settings" "{'k': ['x' * 90000] * 30000}"
: >"$log"
start_launched "$program"
endpoint_answers "settings file of long strings"
refused "the settings of long strings" "$settings" "strings and data"
peak_memory_bounded "settings file of long strings"
stop_program

# 260 KB of small values, each read as it comes: the file is taken whole and written back whole.
crafted "$settings" "{'k': [i % 1000 for i in range(130000)]}"
: >"$log"
start_launched "$program"
endpoint_answers "settings file of 130,000 values"
stop_program
python3 -c 'import plistlib, sys; assert plistlib.load(open(sys.argv[1], "rb"))["k"] == [i % 1000 for i in range(130000)]' \
  "$settings" || fail "the settings file of 130,000 values was not kept whole"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; end of the program log:"; tail -n 40 "$log"; exit 1; }
echo "crafted files end-to-end: the endpoint answered and the shared file arrived"
