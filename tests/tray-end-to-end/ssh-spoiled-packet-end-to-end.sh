#!/usr/bin/env bash
# The real program under Xvfb with trayer as the tray host, uploading over SSH through a relay that spoils one packet
# the server sends once chacha20-poly1305 is in use: the first one's tag, its length one more or one less or a length
# of 1 to 3, or a packet while the file travels. Each upload ends within seconds with an alert, the log tells of a
# damaged connection, and the program's memory stays bounded (libssh2 once read such a packet again and again,
# leaving a buffer behind each time: a growth past the bound ends the program and fails the case) with no leak
# reported as it ends.
# Prints per spoiling the time from the hand-over to the alert and the program's resident memory; screenshots of the
# alerts go to OUTPUT. Exit 77 (skipped) without Xvfb, trayer, xdotool, ImageMagick, python3 or the SSH peer and
# Secret Service of ./test.sh.
#   ssh-spoiled-packet-end-to-end.sh FERRYWING SETTINGS_TOOL OUTPUT
set -euo pipefail
program=$1
settings_tool=$2
output=$3

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools Xvfb trayer xdotool import python3
require_ssh_peer
start_run ssh-spoiled-packet
mkdir -p "$output"
start_display_and_home 1280x800
log="$work/ferrywing.log"
relay="$(dirname "${BASH_SOURCE[0]}")/../support/spoiling-relay.py"
# The growth of the program's resident memory over the upload that fails the case.
growth_bound_kb=$((512 * 1024))

resident_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$app_pid/status" 2>/dev/null || echo 0; }
peak_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$app_pid/status" 2>/dev/null || echo 0; }
damage_reports() { grep -c "The connection to the server was damaged" "$log" || true; }
more_damage_reports_than() { [ "$(damage_reports)" -gt "$1" ]; }
# Whether the alert shows or the memory has outgrown the bound; the largest resident memory seen goes to largest_kb.
alert_or_growth() {
  local now
  now=$(resident_kb)
  [ "$now" -le "$largest_kb" ] || largest_kb=$now
  alert_shown || [ $((now - before_kb)) -gt "$growth_bound_kb" ]
}

python3 "$relay" "$FW_TEST_SSH_PORT" "$work/mode" "$work/relay.port" >"$work/relay.log" 2>&1 &
background+=($!)
wait_for "$patience" test -s "$work/relay.port" || { cat "$work/relay.log"; echo "the relay did not start"; exit 1; }
connect_to_ssh_peer "$settings_tool" spoiled-packet "$(cat "$work/relay.port")"
head -c 8M /dev/urandom >"$work/upload.bin"
start_launched "$program"
wait_for "$patience" has_icon || { cat "$log"; echo "the tray icon did not appear"; exit 1; }

# Uploads the file with the relay spoiling as $1 says.
upload_spoiled() {
  local mode=$1 reports relay_lines started milliseconds
  echo "$mode" >"$work/mode"
  reports=$(damage_reports)
  relay_lines=$(wc -l <"$work/relay.log")
  before_kb=$(resident_kb)
  largest_kb=$before_kb
  started=$(date +%s%N)
  timeout "$patience" "$program" "$work/upload.bin"
  wait_for 60 alert_or_growth || true
  milliseconds=$((($(date +%s%N) - started) / 1000000))
  tail -n +$((relay_lines + 1)) "$work/relay.log" | sed "s/^/$mode: relay: /"
  tail -n +$((relay_lines + 1)) "$work/relay.log" | grep -q "chacha20-poly1305@openssh.com, " ||
    fail "$mode: the relay saw no connection encrypted with chacha20-poly1305"
  if ! alert_shown; then
    fail "$mode: no alert after $milliseconds ms; resident memory $((before_kb / 1024)) MB before the upload," \
      "$((largest_kb / 1024)) MB at the end"
    # The upload may still be running away with the memory: the next case starts afresh.
    kill -KILL "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    start_launched "$program"
    wait_for "$patience" has_icon || { cat "$log"; echo "the tray icon did not appear again"; exit 1; }
    return
  fi
  echo "$mode: alert after $milliseconds ms; resident memory $((before_kb / 1024)) MB before the upload," \
    "at most $((largest_kb / 1024)) MB until the alert"
  wait_for "$patience" more_damage_reports_than "$reports" || fail "$mode: the log does not tell of a damaged connection"
  import -window root "$output/$mode.png"
  echo "screenshot: $output/$mode.png"
  close_alerts
}

for mode in tag length+1 length-1 length=1 length=2 length=3 tag-in-transfer; do
  upload_spoiled "$mode"
done
echo "the program's peak resident memory: $(($(peak_kb) / 1024)) MB"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended"

stop_program
# Leaks are reported as the program ends: a damaged connection leaves nothing behind either.
if grep -q 'AddressSanitizer\|runtime error:' "$log"; then
  fail "sanitizer reports in the program log"
fi
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; end of the program log:"; tail -n 40 "$log"; exit 1; }
echo "ssh spoiled packet end-to-end: every spoiled packet ended its upload with an alert"
