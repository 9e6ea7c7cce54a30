#!/usr/bin/env bash
# The real program under Xvfb (1280x720) with trayer as the tray host records the screen and uploads the result to
# the loopback sshd, the way a user does it:
#  - "Capture Screen Recording" from the tray menu, a 640x400 area dragged on the overlay, about 4.7 s of recording
#    while xdotool moves a window in the area for the first 1.5 s only, then "Stop Recording" from the recording's
#    own tray item: an H.264 640x400 yuv420p "Screen-Recording-<date>.mp4" reaches the server, lasting from its first
#    frame to the stop (within a frame), with the window's last place shown for as long as it was on the screen;
#  - the same with the GIF option stored and a screen that never changes: a "GIF89a" as long as the recording.
# Each recording is made in a private (0700) folder of its own, gone afterwards with no ".mov" left, and links
# planted where ffmpeg once wrote its partial files ("<name>.part.mp4", "<name>.part.gif") are not written through.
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
connect_to_ssh_peer "$settings_tool" recording
# What a link planted in the program's folder could point at.
target="$work/notes.txt"
echo "not to be written" >"$target"

# A window for the recording to show moving.
xmessage -geometry 300x120+100+300 "moving window" >/dev/null 2>&1 &
background+=($!)
wait_for 10 find_windows --name '^xmessage$' || { echo "xmessage did not start"; exit 1; }
mover=$(find_windows --name '^xmessage$' | head -n 1)

screenshot() {
  import -window root "$output/$1.png"
  echo "screenshot: $output/$1.png"
}

now() { echo $(($(date +%s%N) / 1000000)); }

# Links at the partial names of every second of the next five minutes.
plant_links() {
  local extension=$1 second
  mkdir -p -m 700 "$support"
  for second in $(seq "$(date +%s)" $(($(date +%s) + 300))); do
    ln -sf "$target" "$support/Screen-Recording-$(date -d "@$second" +%Y-%m-%d-%H-%M-%S).part.$extension"
  done
}

# The movie being recorded, once it has its first bytes.
movie_with_bytes() { find "$support" -name 'Screen-Recording-*.mov' -size +0 | head -n 1; }

# The recording's own tray item, once it is there.
new_icon() { comm -13 <(echo "$before") <(icon_windows | sort) | head -n 1; }
has_new_icon() { [ -n "$(new_icon)" ]; }

# One recording of the area through the tray, the window in it moving for the first 1.5 s ("start") or never
# ("none"). Sets first_bytes, last_move and stop_chosen (milliseconds) and stopped_after (since the click); fails
# with a reason.
record_through_tray() {
  local name=$1 motion=$2 x y before item
  : >"$log"
  "$program" >>"$log" 2>&1 &
  app_pid=$!
  background+=("$app_pid")
  wait_for "$patience" has_icon || { fail "$name: the tray icon did not appear"; return; }
  open_tray_menu
  # From the bottom: "Quit Ferrywing", "About Ferrywing", "Preferences...", then the recording.
  xdotool key Up Up Up Up Return
  wait_for "$patience" find_windows --name '^Screen Recording$' || { fail "$name: no recording window"; return; }
  wait_windows_settled
  screenshot "$name-selection"
  xdotool mousemove 80 180 mousedown 1 mousemove 400 380 mousemove 720 580 mouseup 1
  wait_windows_settled
  before=$(icon_windows | sort)
  local window
  window=$(find_windows --name '^Screen Recording$' | head -n 1)
  read -r x y < <(position_of "$window")
  # The record button is the window's first control.
  local start step=0 movie=
  start=$(now)
  xdotool mousemove $((x + 24)) $((y + 24)) click 1
  first_bytes=0
  last_move=$start
  while [ $(($(now) - start)) -lt 30000 ]; do
    [ "$first_bytes" -eq 0 ] && movie=$(movie_with_bytes) && [ -n "$movie" ] && first_bytes=$(now)
    [ "$first_bytes" -gt 0 ] && [ $(($(now) - first_bytes)) -ge 1500 ] && break
    if [ "$motion" = start ]; then
      step=$((step + 1))
      xdotool windowmove "$mover" $((100 + (step * 40) % 300)) 300
      last_move=$(now)
    fi
    sleep 0.02
  done
  [ "$first_bytes" -gt 0 ] || { fail "$name: the recording wrote nothing"; return; }
  [ "$(stat -c %a "$(dirname "$movie")")" = 700 ] || fail "$name: the recording's folder is not private"
  [ "$(dirname "$(dirname "$movie")")/" = "$support/" ] || fail "$name: recorded in $(dirname "$movie")"
  wait_for "$patience" has_new_icon || { fail "$name: no recording item in the tray"; return; }
  item=$(new_icon)
  read -r x y < <(position_of "$item")
  screenshot "$name-recording"
  while [ $(($(now) - first_bytes)) -lt 4000 ]; do sleep 0.05; done
  # The stop is timed: the menu mapped is enough for the keys.
  menus_before=$(popup_windows)
  xdotool mousemove $((x + 11)) $((y + 11)) click 3
  wait_for 10 new_menus || echo "note: $name: a right click on the recording's item opened no menu"
  stop_chosen=$(now)
  xdotool key Down Return
  stopped_after=$(($(now) - start))
}

# Checks that a result lasts from the movie's first bytes to the stop, within a frame of its own and the grab's
# (the first frame was grabbed before the first bytes), and no longer than from the click to the stop. Sets
# still_stretches to its still stretches as ffmpeg sees them, "START END" in seconds a line, the last one to the end.
#   check_length FILE FRAME_MS
check_length() {
  local file=$1 frame=$2 duration
  duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$file")
  echo "$(basename "$file"): $duration s; first bytes to stop $((stop_chosen - first_bytes)) ms"
  awk -v d="$duration" -v low="$((stop_chosen - first_bytes - frame - 34))" -v high="$((stopped_after + 500))" \
    'BEGIN { exit !(d * 1000 >= low && d * 1000 <= high) }' ||
    fail "$(basename "$file") lasts $duration s, recorded from first bytes to stop: $((stop_chosen - first_bytes)) ms"
  still_stretches=$(ffmpeg -nostdin -hide_banner -nostats -i "$file" -map 0:v:0 -vf freezedetect=n=-50dB:d=0.2 -f null - 2>&1 |
    sed -n 's/.*lavfi\.freezedetect\.freeze_\(start\|end\): \([0-9.]*\).*/\1 \2/p' |
    awk -v d="$duration" '$1 == "start" { s = $2; open = 1 } $1 == "end" { print s, $2; open = 0 }
                          END { if (open) print s, d }')
  echo "still: $still_stretches"
}

uploaded() {
  find "$upload_folder" -maxdepth 1 -type f -name "$1" | head -n 1
}

has_upload() { [ -n "$(uploaded "$1")" ]; }

# MPEG-4
plant_links mp4
record_through_tray mp4 start
wait_for 240 has_upload 'Screen-Recording-*.mp4' || { fail "no MPEG-4 reached the server"; tail -n 30 "$log"; }
mp4=$(uploaded 'Screen-Recording-*.mp4')
if [ -n "$mp4" ]; then
  basename "$mp4" | grep -Eq '^Screen-Recording-[0-9]{4}(-[0-9]{2}){5}\.mp4$' || fail "unexpected name $(basename "$mp4")"
  info=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height,pix_fmt \
    -of default=noprint_wrappers=1 "$mp4")
  echo "$info"
  grep -q '^codec_name=h264$' <<<"$info" || fail "not H.264"
  grep -q '^width=640$' <<<"$info" && grep -q '^height=400$' <<<"$info" || fail "not 640x400"
  grep -q '^pix_fmt=yuv420p$' <<<"$info" || fail "not yuv420p"
  check_length "$mp4" 34
  # The window's last place shows from the grab after its last move to the end: as long as it was on the screen.
  read -r still_start still_end < <(tail -n 1 <<<"$still_stretches")
  awk -v s="${still_start:-0}" -v e="${still_end:-0}" -v low="$((stop_chosen - last_move - 68))" \
    'BEGIN { exit !((e - s) * 1000 >= low) }' ||
    fail "the last still stretch lasts ${still_start:-?}-${still_end:-?} s; the screen was still for $((stop_chosen - last_move)) ms"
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
plant_links gif
record_through_tray gif none
wait_for 240 has_upload 'Screen-Recording-*.gif' || { fail "no GIF reached the server"; tail -n 30 "$log"; }
gif=$(uploaded 'Screen-Recording-*.gif')
if [ -n "$gif" ]; then
  [ "$(head -c 6 "$gif")" = "GIF89a" ] || fail "not a GIF89a"
  frames=$(ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$gif")
  [ "${frames:-0}" -gt 1 ] || fail "the GIF has ${frames:-no} frames"
  check_length "$gif" 67
  [ "$(wc -l <<<"$still_stretches")" -eq 1 ] && [ "${still_stretches%% *}" = 0 ] ||
    fail "the still screen is not one still stretch from the start: $still_stretches"
fi
[ -z "$(find "$support" -name '*.mov')" ] || fail "a .mov was left: $(ls "$support")"
stop_program

[ "$(cat "$target")" = "not to be written" ] || fail "a planted link was written through"
[ -z "$(find "$support" -name '*.part.*' ! -type l)" ] || fail "a partial file was left or replaced a link"
[ -z "$(find "$support" -mindepth 1 -type d)" ] || fail "a folder was left: $(ls "$support")"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; program log:"; cat "$log"; exit 1; }
echo "recording end-to-end: all checks passed"
