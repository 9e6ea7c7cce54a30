#!/usr/bin/env bash
# The real program on Wayland (QT_QPA_PLATFORM=wayland) in a headless sway with PipeWire and the desktop portal
# (tests/support/wayland/session.sh) records the screen through the portal and uploads the result to the loopback
# sshd, the way a user does it, on a desktop of two monitors without a tray:
#  - the status window is a small floating window, not a tiled one filling the screen; the popover it opens floats at
#    its own size, and a click on the other monitor closes it;
#  - the preferences opened from the popover's menu with the editor of a new connection over them, the status window
#    beside them on the first monitor: after a recording of the second monitor each is back on its monitor at its
#    place, the editor above the preferences, which take clicks once it is closed;
#  - the recording window from `ferrywing --command screenRecordingShortcut`, a 640x280 area dragged on the
#    overlay of the second monitor, over the middle where the desktop puts the window, about 4 s of recording while
#    the pointer moves in the area, the window gone meanwhile; then the command again, which brings the window back
#    and ends the movie, and its record button: an H.264 640x280 "Screen-Recording-<date>.mp4" of the second
#    monitor's picture and nothing of the program's windows in any frame reaches the server, lasting from its first
#    frame to the command (within a frame), at 30 frames a second; the portal's first answer shares the first
#    monitor, so the program asks once more and gets the second; its restore token is kept; while it records, no
#    window of the program shows on any monitor, and the status window is back afterwards;
#  - a second recording with the token kept records without asking again;
#  - a recording of the first monitor's middle, where the desktop puts the status window, shows only the desktop
#    in every frame; starting the program again, as from the application menu, stops it as the command does;
#  - with the note composer's template editor open, a window of ferrywing-webwindows, neither shows any more when
#    the program begins a recording of the whole first monitor, its movie shows neither (but for the one older
#    picture the compositor may hand out first), and both come back where they were, tiled as they were, and the
#    status window at its place;
#  - on this sway, whose portal takes no screenshots, a screenshot names what sway needs, and neither the bus's error
#    nor other desktops' back ends; with GTK's back end added but without slurp, an area screenshot names slurp;
#  - without the token, declining the portal's question records nothing and says so;
#  - without a portal on the bus, the same, naming the missing portal.
# Screenshots go to OUTPUT. Exit 77 (skipped) without the desktop's programs, ffprobe, grim, the SSH peer or the
# Secret Service of ./test.sh.
#   recording-wayland-end-to-end.sh FERRYWING SETTINGS_TOOL POINTER OUTPUT
set -euo pipefail
program=$1
settings_tool=$2
pointer_program=$3
output=$4

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"
# shellcheck source=../support/wayland/session.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/wayland/session.sh"

require_tools ffprobe python3 grim
require_wayland_tools
require_ssh_peer
start_run recording-wayland
mkdir -p "$output"
make_desktop_account
readable_program "$program"
program=$REPLY
settings="$XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist"
support="$XDG_DATA_HOME/Ferrywing"
log="$work/ferrywing.log"
app_pid=

# The SSH connection, with copies of the keys that the account can read.
upload_folder="$FW_TEST_SSH_HOME/recording-wayland-$(basename "$work")"
leftovers+=("$upload_folder")
mkdir -p "$upload_folder"
chown "$FW_TEST_SSH_USER:" "$upload_folder"
mkdir -p "$desktop_home/keys" "$XDG_CONFIG_HOME/Ferrywing"
cp "$FW_TEST_SSH_KEY" "$FW_TEST_SSH_KEY.pub" "$desktop_home/keys/"
key="$desktop_home/keys/$(basename "$FW_TEST_SSH_KEY")"
"$settings_tool" "$settings" "127.0.0.1:$FW_TEST_SSH_PORT" "$FW_TEST_SSH_USER" "$upload_folder" \
  "https://files.example/recording-wayland" "$key.pub" "$key"
python3 - "$settings" <<'PY'
import plistlib, sys
with open(sys.argv[1], 'rb') as f:
    values = plistlib.load(f)
values['WelcomeFerrywing4Seen'] = True
with open(sys.argv[1], 'wb') as f:
    plistlib.dump(values, f, fmt=plistlib.FMT_BINARY)
PY

# The portal's question which monitor to share: each asking is counted; "decline" makes it answer none. The first
# answer is the first monitor, where the area will not be: the program must ask again and get the second.
chooser="$desktop_home/chooser"
cat >"$chooser" <<'SH'
#!/bin/sh
echo asked >>"$HOME/asked"
[ -e "$HOME/decline" ] && exit 0
[ -e "$HOME/first-monitor" ] && echo HEADLESS-1 && exit 0
[ "$(wc -l <"$HOME/asked")" -eq 1 ] && echo HEADLESS-1 || echo HEADLESS-2
SH
chmod 755 "$chooser"
asked() { cat "$desktop_home/asked" 2>/dev/null | wc -l; }

# The second monitor, HEADLESS-2, lies right of the first, from x 1280.
start_wayland_desktop 1280x720 "$chooser" 1024x768
export QT_QPA_PLATFORM=wayland
start_pointer "$pointer_program" 2304x768
screenshot() {
  as_desktop_user grim "$desktop_home/$1.png"
  cp "$desktop_home/$1.png" "$output/$1.png"
  echo "screenshot: $output/$1.png"
}

now() { echo $(($(date +%s%N) / 1000000)); }

start_program() {
  : >"$log"
  setpriv "${desktop_user_options[@]}" -- "$program" >>"$log" 2>&1 </dev/null &
  app_pid=$!
  background+=("$app_pid")
  wait_for 20 grep -q 'Status icon: ' "$log" || { cat "$log"; echo "the program did not start"; exit 1; }
}

# "floating WIDTH HEIGHT" of the program's status window, as sway placed it.
status_window() {
  as_desktop_user swaymsg -t get_tree | python3 -c '
import json, sys
def walk(node, floating):
    if node.get("name") == "Ferrywing" and node.get("pid"):
        print("floating" if floating else "tiled", node["rect"]["width"], node["rect"]["height"])
        sys.exit(0)
    for child in node.get("nodes", []):
        walk(child, floating)
    for child in node.get("floating_nodes", []):
        walk(child, True)
walk(json.load(sys.stdin), False)
sys.exit(1)'
}

# "SHARE FRAMES STALE PICTURES": the largest share of a movie's frame, at half size, that is not the background
# colour given ("a53a3a"), how many frames there are, how many at the start show more than LIMIT of it (the share is
# over the frames after those), and how many different pictures those are. A new stream's first frame can be an older
# picture of the monitor that the compositor still holds, from before the windows went (on sway, the one from just
# after the click), and the movie repeats it at its rate until the next one comes: on a busy machine, for more
# frames. The pointer is a few hundredths of the second monitor's area, a window of the program a tenth and more, the
# first monitor's picture all of it; in the first monitor's area, without the pointer, the status window is half a
# hundredth. Two frames are the same picture when at most LIMIT of them differs.
#   foreign_share MOVIE COLOUR LIMIT
foreign_share() {
  local width height
  IFS=, read -r width height < <(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 "$1")
  ffmpeg -nostdin -loglevel error -i "$1" -vf scale=iw/2:ih/2 -f rawvideo -pix_fmt rgb24 - | python3 -c '
import sys
background = bytes.fromhex(sys.argv[1])
pixels = int(sys.argv[2])
data = sys.stdin.buffer.read()
limit = float(sys.argv[3])

def pixel_share(frame, differs):
    return sum(1 for pixel in zip(frame[0::3], frame[1::3], frame[2::3]) if differs(pixel)) / pixels

worst = 0.0
frames = 0
stale = 0
pictures = []
for start in range(0, len(data) - pixels * 3 + 1, pixels * 3):
    frame = data[start:start + pixels * 3]
    foreign = pixel_share(frame, lambda p: sum(abs(a - b) for a, b in zip(p, background)) > 60)
    if foreign > limit and stale == frames:
        stale += 1
        if not pictures or pixel_share(bytes(abs(a - b) for a, b in zip(frame, pictures[-1])),
                                       lambda p: sum(p) > 60) > limit:
            pictures.append(frame)
    else:
        worst = max(worst, foreign)
    frames += 1
print("%.4f %d %d %d" % (worst, frames, stale, len(pictures)))' "$2" $((width / 2 * (height / 2))) "$3"
}

movie_with_bytes() { find "$support" -name 'Screen-Recording-*.mov' -size +0 | head -n 1; }
# How many lines of the program's log hold TEXT, and whether more than COUNT do.
#   log_lines TEXT; more_log_lines_than TEXT COUNT
log_lines() { grep -c "$1" "$log" || true; }
more_log_lines_than() { [ "$(log_lines "$1")" -gt "$2" ]; }
movie_with_bytes_written() { [ -n "$(movie_with_bytes)" ]; }
movie_grown_past() { [ "$(stat -c %s "$(movie_with_bytes)")" -gt "$1" ]; }
# The program's windows that sway shows, on any monitor.
program_windows_shown() {
  as_desktop_user swaymsg -t get_tree | python3 -c '
import json, sys
def walk(node):
    own = node.get("pid") == int(sys.argv[1]) and node.get("visible")
    return (1 if own else 0) + sum(walk(child) for child in node.get("nodes", []) + node.get("floating_nodes", []))
print(walk(json.load(sys.stdin)))' "$app_pid"
}
has_window() { window_rect "$1" >/dev/null; }
# "OUTPUT PLACEMENT X Y WIDTH HEIGHT LAYER" of the shown window titled TITLE, wider than WIDTH when given, as sway
# placed it: PLACEMENT is floating or tiled, LAYER a floating window's place among its workspace's floating windows,
# from the bottom (0 for a tiled one). A window in sway's scratchpad is not shown.
#   window_place TITLE [WIDTH]
window_place() {
  as_desktop_user swaymsg -t get_tree | python3 -c '
import json, sys
def walk(node, output, floating, layer):
    if node.get("type") == "output":
        output = node["name"]
    r = node["rect"]
    if node.get("name") == sys.argv[1] and node.get("pid") and node.get("visible") and r["width"] > int(sys.argv[2]):
        print(output, "floating" if floating else "tiled", r["x"], r["y"], r["width"], r["height"], layer)
        sys.exit(0)
    for child in node.get("nodes", []):
        walk(child, output, floating, layer)
    for index, child in enumerate(node.get("floating_nodes", [])):
        walk(child, output, True, index)
walk(json.load(sys.stdin), None, False, 0)
sys.exit(1)' "$1" "${2:-0}"
}
window_shown() { window_place "$1" >/dev/null; }
no_connection_editor() { ! has_window "New Connection"; }
# The popover's window_place: the program's window titled Ferrywing wider than the status window.
popover_place() { window_place Ferrywing 200; }
popover_shown() { popover_place >/dev/null; }
# Whether the window titled TITLE shows where PLACE, a line of window_place, says.
#   same_place TITLE PLACE
same_place() {
  local now
  now=$(window_place "$1") || return 1
  python3 -c '
import sys
before, after = sys.argv[1].split(), sys.argv[2].split()
same = before[:2] == after[:2] and all(abs(int(a) - int(b)) <= 1 for a, b in zip(before[2:6], after[2:6]))
sys.exit(0 if same else 1)' "$2" "$now"
}
# Fails unless the window titled TITLE comes back on its monitor, floating or tiled as it was, at the place (within
# a pixel) it had in PLACE, a line of window_place; WHEN goes into the message.
#   back_where_it_was TITLE PLACE WHEN
back_where_it_was() {
  wait_for "$patience" same_place "$1" "$2" ||
    fail "$1 came back $3 as \"$(window_place "$1")\", not where it was: \"$2\""
}
# Fails when the template editor or a window of the program shows; WHEN goes into the message.
#   composer_and_editor_out_of_sight WHEN
composer_and_editor_out_of_sight() {
  window_shown "Note Template" && fail "the template editor shows $1"
  [ "$(program_windows_shown)" -eq 0 ] || fail "$(program_windows_shown) window(s) of the program show $1"
}

# The desktop copies a monitor for the movie only when something on it changes, so a still monitor gives the movie
# no first frame: as a user's hand on the mouse would, the pointer moves a pixel back and forth at X Y.
#   stir X Y
stir() {
  pointer move $(($1 + stirred % 2)) "$2"
  stirred=$((stirred + 1))
}
stirred=0

wrote_nothing() {
  fail "$1: the recording wrote nothing"
  tail -n 20 "$log" "$work"/{portal,portal-wlr,pipewire,wireplumber}.log 2>/dev/null
}

# Opens the recording window, drags out the area on the overlay that a new window shows (the corners given, else
# the second monitor's middle), and clicks the record button; sets record_x and record_y to it.
#   start_recording NAME [X1 Y1 X2 Y2]
start_recording() {
  local name=$1 x y width height
  local area=("${@:2}")
  [ ${#area[@]} -eq 4 ] || area=(1480 300 2120 580)
  local new_window=no
  has_window "Screen Recording" || new_window=yes
  as_desktop_user "$program" --command screenRecordingShortcut >>"$log" 2>&1
  wait_for "$patience" has_window "Screen Recording" || { fail "$name: no recording window"; return 1; }
  if [ "$new_window" = yes ]; then
    # An overlay on each monitor takes the drag; once the area is chosen, they go.
    wait_for 10 fullscreen_windows_are 2 || echo "note: $name: the area overlays did not show"
    wait_desktop_settled
    [ "$name" = first ] && screenshot "$name-selection"
    # Over a monitor's middle, where the desktop puts a new floating window.
    drag_from_to "${area[@]}"
    wait_for 10 fullscreen_windows_are 0 || echo "note: $name: the area overlays stayed after the drag"
    wait_desktop_settled
  fi
  read -r x y width height < <(window_rect "Screen Recording")
  record_x=$((x + 24))
  record_y=$((y + 24))
  clicked=$(now)
  click_at "$record_x" "$record_y"
}

# One recording of about LENGTH ms, the pointer moving in the second monitor's area, stopped by the command or,
# with "again", by starting the program again. Sets first_bytes and stop_chosen (milliseconds).
#   record NAME LENGTH [again [X1 Y1 X2 Y2]]
record() {
  local name=$1 length=$2 stop=${3:-command} start movie=
  start=$(now)
  start_recording "$name" "${@:4}" || return
  # The pointer stirs on the area's monitor, out of the area.
  local spot=(2200 700)
  [ "${4:-1480}" -ge 1280 ] || spot=(1200 650)
  first_bytes=0
  # The desktop asks, the portal and GStreamer start: on a loaded machine that takes a while.
  while [ $(($(now) - start)) -lt 120000 ]; do
    movie=$(movie_with_bytes)
    [ -n "$movie" ] && { first_bytes=$(now); break; }
    stir "${spot[@]}"
  done
  [ "$first_bytes" -gt 0 ] || { wrote_nothing "$name"; return; }
  echo "$name: first bytes $((first_bytes - clicked)) ms after the click"
  [ "$(stat -c %a "$(dirname "$movie")")" = 700 ] || fail "$name: the recording's folder is not private"
  [ "$(program_windows_shown)" -eq 0 ] || fail "$name: $(program_windows_shown) window(s) of the program show during the recording"
  local step=0
  while [ $(($(now) - first_bytes)) -lt "$length" ]; do
    step=$((step + 1))
    [ "$stop" = again ] || pointer move $((1500 + (step * 20) % 400)) 440
    sleep 0.05
  done
  [ "$name" = first ] && screenshot "$name-recording"
  # No tray: the command, or a new start, brings the window back, which ends the movie, and its button stops.
  stop_chosen=$(now)
  if [ "$stop" = again ]; then
    as_desktop_user "$program" >>"$log" 2>&1
  else
    as_desktop_user "$program" --command screenRecordingShortcut >>"$log" 2>&1
  fi
  wait_for "$patience" has_window "Screen Recording" || { fail "$name: the window did not come back"; return; }
  wait_for "$patience" status_window >/dev/null || fail "$name: the status window did not come back"
  wait_desktop_settled
  read -r x y width height < <(window_rect "Screen Recording")
  click_at $((x + 24)) $((y + 24))
}

uploaded() { find "$upload_folder" -maxdepth 1 -type f -name 'Screen-Recording-*.mp4' | sort | sed -n "${1}p"; }
has_upload() { [ -n "$(uploaded "$1")" ]; }

# The Nth upload, a recording NAME of the first monitor, shows only that monitor's background, and at most the
# pointer, in every frame; one frame of it goes to OUTPUT.
#   only_first_monitor_background N NAME
only_first_monitor_background() {
  local mp4 share checked stale pictures
  wait_for 120 has_upload "$1" || { fail "$2: the recording did not reach the server"; tail -n 30 "$log"; return; }
  mp4=$(uploaded "$1")
  ffmpeg -nostdin -loglevel error -y -ss 0.5 -i "$mp4" -frames:v 1 "$output/$2-recording-frame.png"
  echo "screenshot: $output/$2-recording-frame.png"
  read -r share checked stale pictures < <(foreign_share "$mp4" 3a6ea5 0.003)
  echo "$2: not the first monitor's background: at most $share of a frame, in $checked frames after $stale stale" \
    "($pictures picture(s))"
  awk -v s="$share" 'BEGIN { exit !(s < 0.003) }' ||
    fail "$2: the movie shows more than the first monitor's background: $share of a frame"
  [ "$pictures" -le 1 ] || fail "$2: the first $stale frames show $pictures pictures of more than the background"
}

start_program
wait_for 10 status_window || echo "note: no status window yet"
wait_desktop_settled
screenshot status-window
read -r placement width height < <(status_window) || fail "no status window"
[ "$placement" = floating ] && [ "${width:-9999}" -lt 200 ] && [ "${height:-9999}" -lt 200 ] ||
  fail "the status window is $placement at ${width}x${height}, not a small floating window"

# The popover, opened from the status window, floats at its own size: a column 340 pixels wide.
read -r _ _ x y width height _ < <(window_place Ferrywing)
status_centre=($((x + width / 2)) $((y + height / 2)))
click_at "${status_centre[@]}"
wait_for "$patience" popover_shown || fail "the popover did not open from the status window"
wait_desktop_settled
screenshot popover
read -r _ placement _ _ width height _ < <(popover_place) || true
echo "popover: $placement, ${width}x$height"
[ "$placement" = floating ] && [ "${width:-0}" -eq 340 ] && [ "${height:-9999}" -lt 720 ] ||
  fail "the popover is $placement at ${width}x$height, not floating at its own size"
# A click on the other monitor's desktop turns away from the program.
click_at 1800 100
popover_gone() { ! popover_shown; }
wait_for "$patience" popover_gone || fail "the popover did not close when the user turned to the other monitor"

# Preferences from the popover's menu, and over them the editor of a new connection, which holds them until it
# closes. A click right after the popover's close by focus is taken for the click that closed it, and the program
# says so: the user clicks again.
click_taken_for_closing() { grep -c "taken for the closing one" "$log" || true; }
reopen_popover() {
  local attempt taken
  for attempt in 1 2 3 4 5; do
    taken=$(click_taken_for_closing)
    click_at "${status_centre[@]}"
    shown_or_taken() { popover_shown || [ "$(click_taken_for_closing)" -gt "$taken" ]; }
    wait_for 10 shown_or_taken
    popover_shown && return 0
  done
  return 1
}
reopen_popover || fail "the popover did not open again"
read -r _ _ x y width height _ < <(popover_place)
# The menu opens at the menu button; "Preferences..." is its seventh entry.
click_at $((x + width - 21)) $((y + 20))
wait_desktop_settled
click_at $((x + width + 40)) $((y + 164))
wait_for "$patience" window_shown Preferences || fail "the preferences did not open from the popover's menu"
wait_desktop_settled
screenshot preferences
read -r _ _ x y width height _ < <(window_place Preferences)
click_at $((x + 114)) $((y + 28))
wait_for "$patience" window_shown Connection || fail "the toolbar did not show the connections"
wait_desktop_settled
read -r _ _ x y width height _ < <(window_place Connection)
click_at $((x + 560)) $((y + 94))
wait_for "$patience" window_shown "New Connection" || fail "no editor of a new connection opened"
wait_desktop_settled
screenshot connection-editor
preferences_before=$(window_place Connection)
connection_editor_before=$(window_place "New Connection")
echo "before the recording: preferences $preferences_before, connection editor $connection_editor_before"
# The first recording: the portal asks once. The status window, on the other monitor, stays there.
status_before=$(window_place Ferrywing)
record first 4000
back_where_it_was Ferrywing "$status_before" "after a recording of the other monitor"
back_where_it_was Connection "$preferences_before" "after a recording of the other monitor"
back_where_it_was "New Connection" "$connection_editor_before" "after a recording of the other monitor"
layer() { window_place "$1" | cut -d ' ' -f 7; }
[ "$(layer "New Connection")" -gt "$(layer Connection)" ] || fail "the connection editor came back below the preferences"
echo "after the recording: preferences $(window_place Connection), connection editor $(window_place "New Connection")"
screenshot connection-editor-after
# The editor closed, as with the desktop's key for it, the preferences take clicks again.
as_desktop_user swaymsg -q '[title="^New Connection$"] kill'
wait_for "$patience" no_connection_editor || fail "the connection editor did not close"
read -r _ _ x y width height _ < <(window_place Connection)
click_at $((x + 193)) $((y + 28))
wait_for "$patience" window_shown Uploads || fail "the preferences took no click once the connection editor had closed"
as_desktop_user swaymsg -q '[title="^Uploads$"] kill'
wait_for 120 has_upload 1 || { fail "no MPEG-4 reached the server"; tail -n 30 "$log"; }
mp4=$(uploaded 1)
if [ -n "$mp4" ]; then
  info=$(ffprobe -v error -select_streams v:0 -count_frames \
    -show_entries stream=codec_name,width,height,pix_fmt,nb_read_frames,avg_frame_rate:format=duration \
    -of default=noprint_wrappers=1 "$mp4")
  echo "$info"
  grep -q '^codec_name=h264$' <<<"$info" || fail "not H.264"
  grep -q '^width=640$' <<<"$info" && grep -q '^height=280$' <<<"$info" || fail "not 640x280"
  grep -q '^pix_fmt=yuv420p$' <<<"$info" || fail "not yuv420p"
  duration=$(sed -n 's/^duration=//p' <<<"$info")
  frames=$(sed -n 's/^nb_read_frames=//p' <<<"$info")
  recorded=$((stop_chosen - first_bytes))
  echo "$(basename "$mp4"): $duration s, $frames frames; first bytes to stop $recorded ms"
  # The first frame came before the first bytes and after the click, the last one at the stop, which travels
  # through the pointer, a click and an interrupt.
  awk -v d="$duration" -v low="$((recorded - 34))" -v high="$((stop_chosen - clicked + 500))" \
    'BEGIN { exit !(d * 1000 >= low && d * 1000 <= high) }' ||
    fail "$(basename "$mp4") lasts $duration s, recorded from first bytes to stop: $recorded ms, from the click $((stop_chosen - clicked)) ms"
  awk -v d="$duration" -v f="$frames" 'BEGIN { exit !(f >= d * 30 - 1 && f <= d * 30 + 1) }' ||
    fail "$frames frames in $duration s are not 30 a second"
  ffmpeg -nostdin -loglevel error -y -ss 1 -i "$mp4" -frames:v 1 "$output/first-recording-frame.png"
  echo "screenshot: $output/first-recording-frame.png"
  read -r share checked stale pictures < <(foreign_share "$mp4" a53a3a 0.03)
  echo "not the second monitor's background: at most $share of a frame, in $checked frames after $stale stale" \
    "($pictures picture(s))"
  [ "$pictures" -le 1 ] || fail "the first $stale frames show $pictures pictures of more than the background"
  awk -v s="$share" 'BEGIN { exit !(s < 0.03) }' ||
    fail "the movie shows more than the second monitor's background and the pointer: $share of a frame"
fi
[ "$(asked)" -eq 2 ] || fail "the portal asked $(asked) times for one recording, not once and again for the area's monitor"
python3 -c 'import plistlib, sys; sys.exit(not plistlib.load(open(sys.argv[1], "rb")).get("screenCastRestoreToken"))' \
  "$settings" || fail "no restore token was kept"
[ -z "$(find "$support" -name '*.mov')" ] || fail "a .mov was left: $(ls -R "$support")"

# The second: the kept token stands for the answer, even one that would now be no.
touch "$desktop_home/decline"
record second 1000
wait_for 120 has_upload 2 || { fail "the second recording did not reach the server"; tail -n 30 "$log"; }
[ "$(asked)" -eq 2 ] || fail "the portal asked again although its restore token was kept"

# The first monitor's middle, where the status window sits: the kept token shares the second monitor, so the portal
# asks again. The pointer leaves the area once the record button is clicked.
rm "$desktop_home/decline"
touch "$desktop_home/first-monitor"
record first-monitor 1000 again 340 200 940 520
only_first_monitor_background 3 first-monitor
# The note composer's template editor, a window of the helper program (ferrywing-webwindows), open beside the
# composer on the first monitor: a recording of that whole monitor shows neither, and both come back where they were.
# Where the composer's Template... button is, from the window's left and bottom edges.
template_button_x=140
template_button_y=22
pointer move 1200 700
as_desktop_user "$program" --command composeNoteShortcut >>"$log" 2>&1
wait_for "$patience" has_window "Compose Note" || fail "no note composer"
wait_desktop_settled
read -r x y width height < <(window_rect "Compose Note")
click_at $((x + template_button_x)) $((y + height - template_button_y))
wait_for "$patience" has_window "Note Template" || fail "the template editor did not open"
wait_desktop_settled
composer_before=$(window_place "Compose Note")
editor_before=$(window_place "Note Template")
status_before=$(window_place Ferrywing)
echo "before the recording: composer $composer_before, template editor $editor_before, status window $status_before"
screenshot template-editor-open
begun=$(log_lines "Saving to: ")
start_recording template-editor 640 360 640 360
# Once the windows are gone the program begins the movie, then the desktop starts the stream: by then neither shows.
wait_for 120 more_log_lines_than "Saving to: " "$begun" && composer_and_editor_out_of_sight "when the movie begins"
first_bytes=0
stir_until_written() { stir 1200 650 && movie_with_bytes_written; }
wait_for 120 stir_until_written && first_bytes=$(now)
if [ "$first_bytes" -eq 0 ]; then
  wrote_nothing template-editor
else
  composer_and_editor_out_of_sight "during the recording"
  # The encoder writes each frame as it comes: once the movie has grown, frames beyond its first are in it.
  first_size=$(stat -c %s "$(movie_with_bytes)")
  wait_for "$patience" movie_grown_past "$first_size" || fail "template-editor: the movie did not grow"
  screenshot template-editor-recording
fi
as_desktop_user "$program" --command screenRecordingShortcut >>"$log" 2>&1
wait_for "$patience" has_window "Screen Recording" || fail "template-editor: the recording window did not come back"
wait_for "$patience" window_shown "Note Template" || fail "the template editor did not come back"
wait_desktop_settled
read -r x y width height < <(window_rect "Screen Recording")
click_at $((x + 24)) $((y + 24))
only_first_monitor_background 4 template-editor
wait_desktop_settled
screenshot template-editor-after
back_where_it_was "Compose Note" "$composer_before" "after the recording"
back_where_it_was "Note Template" "$editor_before" "after the recording"
back_where_it_was Ferrywing "$status_before" "after the recording"
echo "after the recording: composer $(window_place "Compose Note"), template editor $(window_place "Note Template")," \
  "status window $(window_place Ferrywing)"

rm "$desktop_home/first-monitor"
touch "$desktop_home/decline"
stop_program
has_window "Screen Recording" && fail "the recording window stayed after the program ended"

# Declined: without the token the portal asks, and the answer is no.
python3 - "$settings" <<'PY'
import plistlib, sys
with open(sys.argv[1], 'rb') as f:
    values = plistlib.load(f)
values.pop('screenCastRestoreToken', None)
with open(sys.argv[1], 'wb') as f:
    plistlib.dump(values, f, fmt=plistlib.FMT_BINARY)
PY
refused_after() { grep -q "Screen recording refused: $1" "$log"; }
start_program
alerts_before=$(count_windows Ferrywing)
start_recording declined
wait_for "$patience" refused_after "The screen recording was not started: the request to share the screen was declined" ||
  { fail "declining was not reported"; tail -n 20 "$log"; }
wait_for 10 more_windows_titled Ferrywing "$alerts_before" || echo "note: no alert of the declined request showed"
wait_desktop_settled
screenshot declined-alert

# A screenshot on this sway, whose portal takes none without a back end that asks the user: what to install here,
# not the bus's words nor other desktops' back ends.
# The last failed screenshot's message, up to the next line of the log.
last_screenshot_failure() {
  awk '/Screenshot failed: / { text = $0; on = 1; next } /^\[/ { on = 0 } on { text = text "\n" $0 } END { print text }' "$log"
}
failures_before=$(log_lines "Screenshot failed: ")
alerts_before=$(count_windows Ferrywing)
as_desktop_user "$program" --command captureScreenShortcut >>"$log" 2>&1
wait_for "$patience" more_log_lines_than "Screenshot failed: " "$failures_before" ||
  fail "the failed screenshot was not reported"
failure=$(last_screenshot_failure)
grep -q "On sway and other wlroots desktops, install xdg-desktop-portal-wlr with xdg-desktop-portal-gtk, grim and slurp." \
  <<<"$failure" && ! grep -q -e "No such interface" -e "xdg-desktop-portal-gnome" -e "xdg-desktop-portal-kde" <<<"$failure" ||
  fail "the failed screenshot does not name what sway lacks, or names more: $failure"
wait_for 10 more_windows_titled Ferrywing "$alerts_before" || echo "note: no alert of the failed screenshot showed"
wait_desktop_settled
screenshot screenshot-alert

# With GTK's back end as well, the portal takes screenshots; an area needs slurp, which Debian's wlroots back end
# does not bring along: the alert says so.
if command -v slurp >/dev/null; then
  echo "note: slurp is installed on this machine: the screenshot without it is not tried"
  parts_skipped=1
else
  add_gtk_portal_back_end
  alerts_before=$(count_windows Ferrywing)
  failures_before=$(log_lines "Screenshot failed: ")
  as_desktop_user "$program" --command captureSelectionShortcut >>"$log" 2>&1
  wait_for "$patience" more_log_lines_than "Screenshot failed: " "$failures_before" ||
    fail "the area screenshot without slurp was not reported"
  failure=$(last_screenshot_failure)
  grep -q "could not take the screenshot: slurp is not installed" <<<"$failure" ||
    fail "the area screenshot without slurp does not name it: $failure"
  wait_for 10 more_windows_titled Ferrywing "$alerts_before" || echo "note: no alert of the screenshot without slurp showed"
  wait_desktop_settled
  screenshot no-slurp-alert
fi
[ "$(asked)" -eq 4 ] || fail "the portal was asked $(asked) times instead of four times"
[ -z "$(find "$support" -name '*.mov')" ] || fail "a declined recording left a movie"

# No portal on the bus: the same window records again, once its alert is closed.
titled_before=$(count_windows Ferrywing)
as_desktop_user swaymsg -q '[title="^Ferrywing$" floating] kill'
kill "$portal_pid"
wait "$portal_pid" 2>/dev/null || true
alert_closed() { ! more_windows_titled Ferrywing $((titled_before - 1)); }
wait_for 10 alert_closed || echo "note: the alert of the declined request stayed"
alerts_before=$(count_windows Ferrywing)
start_recording no-portal
wait_for "$patience" refused_after "Screen recording on Wayland needs the desktop's portal" ||
  { fail "the missing portal was not reported"; tail -n 20 "$log"; }
wait_for 10 more_windows_titled Ferrywing "$alerts_before" || echo "note: no alert of the missing portal showed"
wait_desktop_settled
screenshot no-portal-alert
stop_program

[ "$(find "$upload_folder" -maxdepth 1 -type f | wc -l)" -eq 4 ] || fail "not exactly the four recordings were uploaded"
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; program log:"; cat "$log"; exit 1; }
end_skipped_parts
echo "recording on Wayland end-to-end: all checks passed"
