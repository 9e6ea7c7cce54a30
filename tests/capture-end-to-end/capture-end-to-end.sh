#!/usr/bin/env bash
# The real program under Xvfb with trayer as the tray host, uploading to the SSH peer, taking pictures from places
# that others can reach:
#  - "Capture & Upload Android Screen" from the tray menu while another account's adb server (the account made by
#    the run, removed at its end) already listens on the port the adb client uses (ANDROID_ADB_SERVER_PORT standing
#    in for 5037): the picture of the program's private server is uploaded; once the user's own server listens there,
#    its picture is; when the program quits, its private server ends and the user's own goes on;
#  - a file in the watched screenshot folder, named like a screenshot and swapped for a link to a private file
#    before it settled: nothing of the private file reaches the server, and the next real screenshot still does, as
#    do those that grim and ksnip name.
# Exit 77 (skipped) without Xvfb, trayer, xdotool, ImageMagick, adb or the SSH peer of ./test.sh.
#   capture-end-to-end.sh FERRYWING SETTINGS_TOOL WATCH_SETTINGS_TOOL ADB_SERVER_TOOL OUTPUT
set -euo pipefail
program=$1
settings_tool=$2
watch_settings_tool=$3
adb_server_tool=$4
output=$5

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools Xvfb trayer xdotool convert adb useradd userdel runuser
require_ssh_peer
start_run capture
other="fw-e2e-$$"
useradd --no-create-home --shell /usr/sbin/nologin "$other"
trap 'userdel "$other" 2>/dev/null || true; end_run' EXIT
mkdir -p "$output"
start_display_and_home 1280x800
log="$work/ferrywing.log"
connect_to_ssh_peer "$settings_tool" capture
screenshots="$home/Pictures/Screenshots"
mkdir -p "$screenshots"
"$watch_settings_tool" "$XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist" "$screenshots"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset ADB_SERVER_SOCKET

# The colour at the middle of a picture, as ImageMagick names it.
middle_colour() {
  convert "$1" -format '%[pixel:p{60,100}]' info:
}

# Two adb servers with one device each: another account's on a port, started first, and the program's private one
# in the private runtime folder.
convert -size 120x200 xc:red "$work/other-screen.png"
convert -size 120x200 xc:lime "$work/private-screen.png"
convert -size 120x200 xc:blue "$work/own-screen.png"
# The other account runs its copy of the tool: the build folder may lie in a home it cannot enter.
readable_copy "$adb_server_tool"
chmod 755 "$REPLY"
other_adb_tool=$REPLY
readable_copy "$work/other-screen.png"
runuser -u "$other" -- "$other_adb_tool" tcp "$REPLY" >"$work/other-adb.port" 2>"$work/other-adb.log" &
other_adb=$!
background+=("$other_adb")
wait_for 10 test -s "$work/other-adb.port" || { cat "$work/other-adb.log"; echo "the other adb server did not start"; exit 1; }
"$adb_server_tool" "$XDG_RUNTIME_DIR/ferrywing-adb.socket" "$work/private-screen.png" 2>"$work/private-adb.log" &
private_adb=$!
background+=("$private_adb")
wait_for 10 test -S "$XDG_RUNTIME_DIR/ferrywing-adb.socket" || { echo "the private adb server did not start"; exit 1; }

ANDROID_ADB_SERVER_PORT=$(cat "$work/other-adb.port")
export ANDROID_ADB_SERVER_PORT
start_launched "$program"
wait_for 20 has_icon || { cat "$log"; echo "the tray icon did not appear"; exit 1; }

# The Android screenshot, fifth in the tray menu; the picture that reaches the server must show the colour given
# (ImageMagick's name and its numbers). The screenshot of the menu goes to $1.png.
#   capture_android NAME COLOUR_NAME COLOUR_NUMBERS WHOSE
capture_android() {
  local before picture colour look
  before=$(find "$upload_folder" -type f -name 'Android-Screen-Shot-*.png' | wc -l)
  open_tray_menu
  look=$(window_look "$tray_menu")
  xdotool key Down Down Down Down Down
  wait_changed "$tray_menu" "$look"
  import -window root "$work/screen.png"
  convert "$work/screen.png" -crop 420x300+860+0 +repage "$output/$1.png"
  echo "screenshot: $output/$1.png"
  xdotool key Return
  if wait_for 30 bash -c "[ \$(find '$upload_folder' -type f -name 'Android-Screen-Shot-*.png' | wc -l) -gt $before ]"; then
    picture=$(ls -t "$upload_folder"/Android-Screen-Shot-*.png | head -n 1)
    colour=$(middle_colour "$picture")
    case "$colour" in
      *"$3"* | "$2") echo "uploaded $4 device screen: $(basename "$picture")" ;;
      *) fail "the uploaded Android screenshot shows $colour, not $4 screen" ;;
    esac
  else
    fail "no Android screenshot reached the server"
    grep -i 'adb\|android' "$log" | tail -n 5
  fi
}

capture_android capture-android-menu lime 0,255,0 "the private server's"
wait_for "$patience" grep -q 'Android screenshot requested' "$log" || fail "the tray menu did not start an Android screenshot"

# The other account lets go of the port and the user's own server takes it.
kill "$other_adb"
wait "$other_adb" 2>/dev/null || true
"$adb_server_tool" "tcp:$ANDROID_ADB_SERVER_PORT" "$work/own-screen.png" >"$work/own-adb.port" 2>"$work/own-adb.log" &
own_adb=$!
background+=("$own_adb")
wait_for 10 test -s "$work/own-adb.port" || { cat "$work/own-adb.log"; echo "the user's own adb server did not start"; exit 1; }
capture_android capture-android-own blue 0,0,255 "the user's own server's"

# A screenshot swapped for a link to a private file before it settled.
mkdir -m 0700 "$home/.ssh"
printf -- '-----BEGIN OPENSSH PRIVATE KEY-----\nsecret of the user\n' >"$home/.ssh/id_capture"
chmod 0600 "$home/.ssh/id_capture"
planted="$screenshots/Screenshot from 2026-12-13 10-00-00.png"
convert -size 64x64 xc:blue "$planted"
wait_for 10 grep -q 'New screenshot, waiting until it is written: .*Screenshot from 2026-12-13 10-00-00.png' "$log" ||
  echo "note: the program did not notice the new screenshot"
ln -sfn "$home/.ssh/id_capture" "$planted.link"
mv -T "$planted.link" "$planted"
wait_for "$patience" grep -q 'Screenshot not uploaded: .*Screenshot from 2026-12-13 10-00-00.png' "$log" ||
  fail "the swapped screenshot was not refused: $(grep -i 'screenshot' "$log" | tail -n 3)"
grep -rlq 'secret of the user' "$upload_folder" && fail "the private file behind the link reached the server"

# The next screenshot, left alone, is uploaded.
convert -size 64x64 xc:blue "$screenshots/Screenshot from 2026-12-13 10-01-00.png"
wait_for "$patience" bash -c "find '$upload_folder' -type f -name '*10-01-00*' | grep -q ." || fail "a real screenshot after the refused one was not uploaded"
grep -rlq 'secret of the user' "$upload_folder" && fail "the private file reached the server"

# The default names of grim (sway and other wlroots desktops) and of ksnip.
for name in 20261213_10h02m00s_grim.png ksnip_20261213-100300.png; do
  convert -size 64x64 xc:blue "$screenshots/$name"
  wait_for "$patience" bash -c "find '$upload_folder' -type f -name '${name%.png}*' | grep -q ." ||
    fail "the screenshot $name was not uploaded"
done

# The program's private adb server ends when the user quits it; the user's own goes on.
quit_from_tray
wait_for "$patience" bash -c "! kill -0 $private_adb 2>/dev/null" || fail "the private adb server outlived the program"
kill -0 "$own_adb" 2>/dev/null || fail "the user's own adb server ended with the program"
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; program log:"; cat "$log"; exit 1; }
echo "capture end-to-end: all checks passed"
