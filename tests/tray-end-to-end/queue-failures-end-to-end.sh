#!/usr/bin/env bash
# The real program under Xvfb with trayer as the tray host, handed several files at once over SSH, where one of them
# fails; the files after it still go:
#  - a file removed before its turn: an alert says so, and the next files are uploaded;
#  - a transfer that hangs (the relay in between stops passing anything) until the stall time-out (60 s) over the
#    session the earlier uploads kept: an alert names the file and says that the server did not respond for 60
#    seconds, without a second try that would wait again, and the next file is uploaded.
# Screenshots go to OUTPUT. Exit 77 (skipped) without Xvfb, trayer, xdotool, ImageMagick, sqlite3, python3 or the SSH
# peer and Secret Service of ./test.sh.
#   queue-failures-end-to-end.sh FERRYWING SETTINGS_TOOL OUTPUT
set -euo pipefail
program=$1
settings_tool=$2
output=$3

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools Xvfb trayer xdotool import convert sqlite3 python3
require_ssh_peer
start_run queue-failures
mkdir -p "$output"
start_display_and_home 1280x800
log="$work/ferrywing.log"
history="$XDG_DATA_HOME/Ferrywing/History.sqlite"
stall="$work/stall"
hold="$work/hold"

stored() { sqlite3 "file:$history?mode=ro" "$1" 2>/dev/null; }
rows() { stored 'SELECT count(*) FROM Upload' || echo 0; }
has_rows() { [ "$(rows)" -ge "$1" ]; }
uploaded() { stored 'SELECT originalFilename FROM Upload ORDER BY originalFilename' | paste -sd' '; }

screenshot() {
  import -window root "$work/screen.png"
  convert "$work/screen.png" -crop 640x400+320+200 +repage "$output/$1.png"
  echo "screenshot: $output/$1.png"
}

# The SSH peer behind a relay that passes 2 MB/s, only a trickle while $hold exists, and nothing while $stall exists.
start_throttled_relay "$FW_TEST_SSH_PORT" 2000000 "$hold" "$stall"
connect_to_ssh_peer "$settings_tool" queue-failures "$relay_port"
start_launched "$program"
wait_for "$patience" has_icon || { cat "$log"; echo "the tray icon did not appear"; exit 1; }

mkdir -p "$work/files"
for name in first gone third fourth; do echo "$name" >"$work/files/$name.txt"; done
head -c 8M /dev/urandom >"$work/files/hanging.bin"
echo "after the hang" >"$work/files/after.txt"

echo "--- a file removed before its turn"
rm "$work/files/gone.txt"
timeout "$patience" "$program" "$work/files/"{first,gone,third,fourth}.txt || fail "the hand-over did not return"
wait_for "$patience" alert_shown || fail "no alert says that gone.txt does not exist anymore"
screenshot removed-file-alert
close_alerts
wait_for "$patience" has_rows 3 || fail "after the removed file, the queue stopped: uploaded are $(uploaded)"
[ "$(uploaded)" = "first.txt fourth.txt third.txt" ] || fail "uploaded are $(uploaded)"

echo "--- a transfer that hangs until the stall time-out"
# Held at a trickle from the start, the transfer is still under way when the relay stalls, however slow the machine.
lines=$(wc -l <"$log")
touch "$hold"
timeout "$patience" "$program" "$work/files/hanging.bin" "$work/files/after.txt" || fail "the hand-over did not return"
wait_for "$patience" sending_to_server || fail "the transfer of hanging.bin did not start"
touch "$stall"
wait_for 120 alert_shown || fail "no alert says that the upload of hanging.bin failed"
rm "$stall" "$hold"
screenshot hanging-transfer-alert
close_alerts
wait_for "$patience" has_rows 4 || fail "after the hanging transfer, the queue stopped: uploaded are $(uploaded)"
[ "$(uploaded)" = "after.txt first.txt fourth.txt third.txt" ] || fail "uploaded are $(uploaded)"
cmp -s "$work/files/after.txt" "$upload_folder/after.txt" || fail "after.txt on the server differs"
! grep -q 'sending over a new one' "$log" || fail "the stalled transfer was tried again before it was told"
# The alert's words, as the log has them: the file, and the stall as the reason, not the folder or the user's rights.
told=$(tail -n +$((lines + 1)) "$log" | grep ' was not uploaded: ' || true)
grep -qF 'hanging.bin was not uploaded: Unable to upload file to server. The server did not respond for 60 seconds.' \
  <<<"$told" || fail "the failure of hanging.bin was told as: $told"
! grep -q 'make sure the given directory exists' <<<"$told" || fail "the stall was told with the folder hint: $told"

stop_program
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; end of the program log:"; tail -n 40 "$log"; exit 1; }
echo "queue failures end-to-end: the queue went on after each failure, each told in an alert"
