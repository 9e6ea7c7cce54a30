#!/usr/bin/env bash
# The real program under Xvfb with the zone on (top centre, large), and a second program as the drag source:
#  - a file drag held 0.2 s shows the zone at its place; dropping the file on it uploads the file over SSH;
#  - a release within 0.125 s never shows it; a drag of text shows nothing.
# A screenshot of the zone goes to OUTPUT. Exit 77 (skipped) without Xvfb, xdotool or ImageMagick.
# The upload needs the SSH peer and the Secret Service of ./test.sh (FW_TEST_SSH_*, FW_TEST_SECRET_SERVICE); without
# them the rest runs and the run ends as skipped (exit 77), or failed under ./test.sh.
#   dropzone-end-to-end.sh FERRYWING HELPER SETTINGS_TOOL OUTPUT
set -euo pipefail
program=$1
helper=$2
settings_tool=$3
output=$4

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"
require_tools Xvfb xdotool import dbus-daemon
start_run zone
mkdir -p "$output"

start_xvfb 1280x800x24
use_private_home
settings="$XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist"
log="$work/ferrywing.log"

upload_folder=
if has_ssh_peer; then
  connect_to_ssh_peer "$settings_tool" zone
else
  part_without_peer "$ssh_peer_name" "the upload part"
  use_private_session_bus
fi
"$helper" settings "$settings" 7 1

start_launched "$program"

zone_shown() {
  find_windows --onlyvisible --name '^Ferrywing Zone$'
}

# Starts a drag in a new source window; echoes its process id.
start_source() {
  "$helper" "$@" >>"$work/source.log" 2>&1 &
  echo $!
}

# How many times the sources printed LINE; whether more than COUNT.
#   source_said LINE; source_said_more LINE COUNT
source_said() { grep -c "^$1\$" "$work/source.log" || true; }
source_said_more() { [ "$(source_said "$1")" -gt "$2" ]; }

# Once the source window has painted, it takes the press.
source_ready() {
  wait_for 10 window_shown "Drag source" || return 1
  wait_settled "$(window_named "Drag source")"
}

press_and_move() {
  source_ready || fail "the drag source did not appear"
  xdotool mousemove 200 400 mousedown 1
  for step in 1 2 3 4; do xdotool mousemove $((200 + step * 5)) $((400 - step * 5)); done
}

# The expected place: 650 x 48, centred at the top of the 1280 x 800 screen.
echo hello >"$work/Zone drop.txt"
source_pid=$(start_source drag-files "$work/Zone drop.txt")
background+=("$source_pid")
press_and_move
wait_for 10 zone_shown
if window=$(zone_shown | head -n 1) && [ -n "$window" ]; then
  wait_settled "$window"
  geometry=$(xdotool getwindowgeometry "$window" | tr '\n' ' ')
  [[ "$geometry" == *"Position: 315,0 "* && "$geometry" == *"Geometry: 650x48"* ]] ||
    fail "the zone is at $geometry instead of 315,0 650x48"
  [ "$(xdotool getwindowfocus)" != "$window" ] || fail "the zone took the keyboard focus"
  import -window root -crop 700x120+290+0 +repage "$output/dropzone.png"
  echo "screenshot: $output/dropzone.png"
else
  fail "a file drag showed no zone"
fi
accepted=$(source_said accepted)
xdotool mousemove 640 20
wait_for 10 source_said_more accepted "$accepted" || echo "note: the zone did not take the drag before the release"
xdotool mousemove 641 24 mouseup 1
wait_for "$patience" no_window_named "Ferrywing Zone" || fail "the zone stayed after mouse-up"
if [ -n "$upload_folder" ]; then
  # Stored under the name the upload gives it ("Zone-drop.txt"), perhaps in a landing page's folder.
  wait_for "$patience" bash -c "find '$upload_folder' -type f -name 'Zone-drop.txt' -size +0 | grep -q ." ||
    fail "the dropped file did not reach the server"
fi
kill "$source_pid" 2>/dev/null || true

# Released within 0.125 s: never shown. On a busy machine the release can come later than that after the drag's
# start; such a try proves nothing and is made again.
# Starts a drag and releases it; fails when the release came more than 0.1 s after the drag began.
quick_drag() {
  local drags i started
  source_pid=$(start_source drag-files "$work/Zone drop.txt")
  background+=("$source_pid")
  source_ready
  # The release follows the drag's start: released before it, the drag would only begin after the release.
  drags=$(grep -c '^dragging$' "$work/source.log" || true)
  xdotool mousemove 200 400 mousedown 1
  for ((i = 0; i < 500; i++)); do
    [ "$(grep -c '^dragging$' "$work/source.log" || true)" -gt "$drags" ] && break
    sleep 0.01
  done
  started=${EPOCHREALTIME/./}
  xdotool mousemove 205 395 mouseup 1
  ((${EPOCHREALTIME/./} - started < 100000))
}
# Whether the program has seen more file drags than COUNT.
drags_seen() { grep -c 'Dragging started with files' "$log" || true; }
drags_seen_more() { [ "$(drags_seen)" -gt "$1" ]; }
quick=0
for try in 1 2 3 4 5; do
  seen=$(drags_seen)
  quick_drag && quick=1
  if [ "$quick" -eq 1 ]; then
    wait_for 10 drags_seen_more "$seen" || echo "note: the program did not log the quick drag"
    # Its timer would show the zone 0.125 s after the program saw the drag; nothing tells that it has stopped.
    never_within 2 zone_shown || fail "a release within 0.125 s showed the zone"
    break
  fi
  kill "$source_pid" 2>/dev/null || true
  wait_for 10 no_window_named "Drag source" || echo "note: the drag source stayed"
done
[ "$quick" -eq 1 ] || echo "note: no release came within 0.1 s of the drag's start in $try tries; not checked"
kill "$source_pid" 2>/dev/null || true

# A drag of text: no zone.
source_pid=$(start_source drag-text)
background+=("$source_pid")
dragging=$(source_said dragging)
press_and_move
wait_for 10 source_said_more dragging "$dragging" || echo "note: the text drag did not start"
# The program logs nothing for a drag it ignores.
never_within 2 zone_shown || fail "a text drag showed the zone"
xdotool mouseup 1
kill "$source_pid" 2>/dev/null || true

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; program log:"; cat "$log"; exit 1; }
end_skipped_parts
echo "drop zone end-to-end: all checks passed"
