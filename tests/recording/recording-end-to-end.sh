#!/usr/bin/env bash
# The real program under Xvfb (1280x720) with trayer as the tray host records the screen and uploads the result to
# the loopback sshd, the way a user does it:
#  - "Capture Screen Recording" from the tray menu, a click on the overlay for the whole display, 3 s of recording
#    while xdotool moves a window, then "Stop Recording" from the recording's own tray item: an H.264 1280x720
#    yuv420p "Screen-Recording-<date>.mp4" of 2.5-4 s reaches the server and no ".mov" is left;
#  - the same with the GIF option stored: a "GIF89a" of more than one frame reaches the server.
# Screenshots go to OUTPUT. Exit 77 (skipped) without Xvfb, trayer, xdotool, xmessage, ffprobe, python3, the SSH peer
# or the Secret Service of ./test.sh.
#   recording-end-to-end.sh FERRYWING SETTINGS_TOOL OUTPUT
set -euo pipefail
program=$1
settings_tool=$2
output=$3

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools Xvfb trayer xdotool xmessage ffprobe import python3
require_ssh_peer
start_run recording
mkdir -p "$output"
start_display_and_home 1280x720
settings="$XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist"
support="$XDG_DATA_HOME/Ferrywing"
log="$work/ferrywing.log"
app_pid=
stopped_after=0
connect_to_ssh_peer "$settings_tool" recording

# A window for the recording to show moving.
xmessage -geometry 300x120+100+300 "moving window" >/dev/null 2>&1 &
background+=($!)
wait_for 10 xdotool search --name '^xmessage$' || { echo "xmessage did not start"; exit 1; }
mover=$(xdotool search --name '^xmessage$' | head -n 1)

screenshot() {
  import -window root "$output/$1.png"
  echo "screenshot: $output/$1.png"
}

# The recording's own tray item, once it is there.
new_icon() { comm -13 <(echo "$before") <(icon_windows | sort) | head -n 1; }
has_new_icon() { [ -n "$(new_icon)" ]; }

# One recording through the tray: prints nothing, fails with a reason.
record_through_tray() {
  local name=$1 icon x y before item
  : >"$log"
  "$program" >>"$log" 2>&1 &
  app_pid=$!
  background+=("$app_pid")
  wait_for 20 has_icon || { fail "$name: the tray icon did not appear"; return; }
  sleep 1
  icon=$(icon_windows | head -n 1)
  read -r x y < <(position_of "$icon")
  xdotool mousemove $((x + 11)) $((y + 11)) click 3
  sleep 0.7
  # From the bottom: "Quit Ferrywing", "About Ferrywing", "Preferences...", then the recording.
  xdotool key Up Up Up Up Return
  wait_for 10 xdotool search --name '^Screen Recording$' || { fail "$name: no recording window"; return; }
  sleep 1
  screenshot "$name-selection"
  xdotool mousemove 640 400 click 1
  sleep 0.5
  before=$(icon_windows | sort)
  local window
  window=$(xdotool search --name '^Screen Recording$' | head -n 1)
  read -r x y < <(position_of "$window")
  # The record button is the window's first control.
  local start step=0
  start=$(date +%s%N)
  xdotool mousemove $((x + 24)) $((y + 24)) click 1
  wait_for 10 has_new_icon || { fail "$name: no recording item in the tray"; return; }
  item=$(new_icon)
  read -r x y < <(position_of "$item")
  screenshot "$name-recording"
  # 2.6 s of a moving window; stopping through the tray menu adds the rest of the 3 s.
  local moving
  moving=$(date +%s%N)
  while [ $((($(date +%s%N) - moving) / 1000000)) -lt 2600 ]; do
    step=$((step + 1))
    xdotool windowmove "$mover" $((100 + (step * 25) % 800)) 300
    sleep 0.05
  done
  xdotool mousemove $((x + 11)) $((y + 11)) click 3
  sleep 0.7
  xdotool key Down Return
  stopped_after=$((($(date +%s%N) - start) / 1000000))
}

uploaded() {
  find "$upload_folder" -maxdepth 1 -type f -name "$1" | head -n 1
}

has_upload() { [ -n "$(uploaded "$1")" ]; }

# MPEG-4
record_through_tray mp4
wait_for 240 has_upload 'Screen-Recording-*.mp4' || { fail "no MPEG-4 reached the server"; tail -n 30 "$log"; }
mp4=$(uploaded 'Screen-Recording-*.mp4')
if [ -n "$mp4" ]; then
  basename "$mp4" | grep -Eq '^Screen-Recording-[0-9]{4}(-[0-9]{2}){5}\.mp4$' || fail "unexpected name $(basename "$mp4")"
  info=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height,pix_fmt:format=duration \
    -of default=noprint_wrappers=1 "$mp4")
  echo "$info"
  grep -q '^codec_name=h264$' <<<"$info" || fail "not H.264"
  grep -q '^width=1280$' <<<"$info" && grep -q '^height=720$' <<<"$info" || fail "not 1280x720"
  grep -q '^pix_fmt=yuv420p$' <<<"$info" || fail "not yuv420p"
  duration=$(sed -n 's/^duration=//p' <<<"$info")
  # A loaded machine opens the tray menu late: the movie may last until the stop was chosen, no longer.
  awk -v d="$duration" -v s="$stopped_after" 'BEGIN { exit !(d >= 2.5 && d <= s / 1000 + 0.5) }' ||
    fail "lasts $duration s, stopped after $stopped_after ms"
fi
[ -z "$(find "$support" -name '*.mov')" ] || fail "a .mov was left: $(ls "$support")"
stop_program

# GIF, with the option stored as the window reads it.
python3 - "$settings" <<'PY'
import plistlib, sys
with open(sys.argv[1], 'rb') as f:
    values = plistlib.load(f)
values['screenRecordingDefaults'] = {'mouseCursor': True, 'mouseClicks': False, 'microphoneAudio': 0,
                                     'hqVideo': 0, 'gifImage': 1}
with open(sys.argv[1], 'wb') as f:
    plistlib.dump(values, f, fmt=plistlib.FMT_BINARY)
PY
record_through_tray gif
wait_for 240 has_upload 'Screen-Recording-*.gif' || { fail "no GIF reached the server"; tail -n 30 "$log"; }
gif=$(uploaded 'Screen-Recording-*.gif')
if [ -n "$gif" ]; then
  [ "$(head -c 6 "$gif")" = "GIF89a" ] || fail "not a GIF89a"
  frames=$(ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$gif")
  [ "${frames:-0}" -gt 1 ] || fail "the GIF has ${frames:-no} frames"
fi
[ -z "$(find "$support" -name '*.mov')" ] || fail "a .mov was left: $(ls "$support")"
stop_program

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; program log:"; cat "$log"; exit 1; }
echo "recording end-to-end: all checks passed"
