#!/usr/bin/env bash
# The real program under Xvfb, a secret shown on the screen by another program:
#  - "captureAnnotateShortcut" given through `ferrywing --command`, the area around the secret dragged out;
#  - in the annotation editor, the Blur tool chosen by a click and a region dragged over the secret;
#  - Upload clicked: the PNG that reaches the SSH server is attacked with a least-squares inverse of the box blur,
#    which gives the text back from a box blur alone, and must not from the upload.
# Screenshots of the editor and the uploaded picture go to OUTPUT (their paths are printed). Needs the SSH peer
# and the Secret Service of ./test.sh (FW_TEST_SSH_*, FW_TEST_SECRET_SERVICE); exit 77 (skipped) without them or
# without Xvfb, trayer, xdotool, ImageMagick or sqlite3.
#   annotation-end-to-end.sh FERRYWING SECRET_TOOL CONNECTION_TOOL OUTPUT
set -euo pipefail
program=$1
secret_tool=$2
connection_tool=$3
output=$4

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools Xvfb trayer xdotool import sqlite3
require_ssh_peer
start_run annotation
mkdir -p "$output"
start_display_and_home 1600x1200
log="$work/ferrywing.log"
connect_to_ssh_peer "$connection_tool" annotation

"$secret_tool" show >"$work/secret.log" 2>&1 &
background+=($!)
wait_for 10 find_windows --onlyvisible --name '^Secret$' || { echo "the secret's window did not appear"; exit 1; }
start_launched "$program"

# The selection overlay covers the whole screen.
overlay_shown() {
  local window
  for window in $(find_windows --onlyvisible --classname '^ferrywing$'); do
    xdotool getwindowgeometry "$window" | grep -q 'Geometry: 1600x1200' && { echo "$window"; return 0; }
  done
  return 1
}

# Presses at the first point, moves in steps and releases at the last, as a hand would.
drag() {
  local from_x=$1 from_y=$2 to_x=$3 to_y=$4 step
  xdotool mousemove "$from_x" "$from_y" mousedown 1
  for step in 1 2 3 4 5; do
    xdotool mousemove $((from_x + (to_x - from_x) * step / 5)) $((from_y + (to_y - from_y) * step / 5))
    sleep 0.05
  done
  xdotool mouseup 1
}

uploads() {
  sqlite3 "$XDG_DATA_HOME/Ferrywing/History.sqlite" "SELECT COUNT(*) FROM Upload" 2>/dev/null || echo 0
}

uploaded_once() {
  [ "$(uploads)" -eq 1 ]
}

"$program" --command captureAnnotateShortcut || fail "ferrywing --command captureAnnotateShortcut failed"
wait_for 10 overlay_shown || { cat "$log"; echo "no selection overlay appeared"; exit 1; }
wait_settled "$(overlay_shown)"
drag 20 80 640 260
editor_title='^Screen.Shot'
if ! wait_for 10 find_windows --onlyvisible --name "$editor_title"; then
  cat "$log"
  echo "the editor did not open"
  exit 1
fi
editor=$(find_windows --onlyvisible --name "$editor_title" | head -n 1)
# The editor zooms to fit a moment after it opens.
wait_settled "$editor"
read -r left top < <(position_of "$editor")
width=$(xdotool getwindowgeometry "$editor" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')

# Blur is the first tool at the top left of the window.
xdotool mousemove $((left + 25)) $((top + 22)) click 1
import -window "$editor" "$work/editor.png"
if ! read -r x y w h < <("$secret_tool" locate "$work/editor.png"); then
  cat "$log"
  echo "the secret is not in the editor"
  exit 1
fi
drag $((left + x + 4)) $((top + y + 4)) $((left + x + w - 4)) $((top + y + h - 4))
wait_for "$patience" grep -q 'overlay created: ' "$log" || fail "the drag made no blur region"
wait_settled "$editor"
import -window "$editor" "$output/annotation-editor-blur.png"
echo "screenshot: $output/annotation-editor-blur.png"

# Upload is the last control at the top right.
xdotool mousemove $((left + width - 30)) $((top + 22)) click 1
wait_for "$patience" uploaded_once || fail "the history holds $(uploads) uploads instead of 1"
picture=$(find "$upload_folder" -type f -name '*.png' | head -n 1)
if [ -n "$picture" ]; then
  cp "$picture" "$output/annotation-uploaded.png"
  echo "screenshot: $output/annotation-uploaded.png"
  # "overlay created: {{x, y}, {w, h}}", in the picture's pixels.
  read -r rx ry rw rh < <(grep -o 'overlay created: .*' "$log" | tail -n 1 | tr -c '0-9.\n' ' ' |
    awk '{ printf "%d %d %d %d\n", $1 + 0.5, $2 + 0.5, $3 + 0.5, $4 + 0.5 }')
  "$secret_tool" check "$picture" "$rx" "$ry" "$rw" "$rh" || fail "text came back from the uploaded blur"
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; program log:"; cat "$log"; exit 1; }
echo "annotation end-to-end: all checks passed"
