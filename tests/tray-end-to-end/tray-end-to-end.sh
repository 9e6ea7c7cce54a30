#!/usr/bin/env bash
# The real program under Xvfb with trayer as the tray host, in a home of its own:
#  - the idle icon in the tray, and the popover opened by a click on it;
#  - an upload over SSH: the session icon, the percentage steps, the success icon for 2 s, then idle again; the file
#    on the server as the item is, its SHA-256 in the history record, and no staged link of it left behind;
#  - a failed upload with another file queued after it: the error icon for 2 s while the next file goes, then the
#    icon of the state the program is in by then;
#  - the tray menu opened by a right click on the icon, and its last entry, "Quit Ferrywing", ending the program;
#  - the no-network icon while the network is forced offline.
# Screenshots go to OUTPUT (their paths are printed). Exit 77 (skipped) without Xvfb, trayer, xdotool or ImageMagick.
# The upload needs the SSH peer and the Secret Service of ./test.sh (FW_TEST_SSH_*, FW_TEST_SECRET_SERVICE); without
# them the rest runs and the run ends as skipped (exit 77), or failed under ./test.sh.
#   tray-end-to-end.sh FERRYWING SETTINGS_TOOL OUTPUT
set -euo pipefail
program=$1
settings_tool=$2
output=$3

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools Xvfb trayer xdotool import convert sqlite3 dbus-daemon
start_run tray
mkdir -p "$output"
start_display_and_home 1280x800
log="$work/ferrywing.log"
app_pid=

start_program() {
  : >"$log"
  env "$@" "$program" >>"$log" 2>&1 &
  app_pid=$!
  background+=("$app_pid")
}

icons() {
  grep -o 'Status icon: .*' "$log" | cut -d' ' -f3
}

last_icon_is() {
  [ "$(icons | tail -n 1)" = "$1" ]
}

screenshot() {
  local file="$output/$1.png"
  shift
  import -window root "$work/screen.png"
  convert "$work/screen.png" "$@" "$file"
  echo "screenshot: $file"
}

# The right end of the panel, enlarged.
tray_screenshot() {
  screenshot "$1" -crop 320x40+960+0 +repage -scale 300%
}

# "MILLISECONDS ICON" of each icon the log file holds, from its time stamps (written within a second).
file_log_icons() {
  cat "$XDG_STATE_HOME"/Ferrywing/logs/*.log |
    sed -n 's/^[0-9/]* \([0-9]*\):\([0-9]*\):\([0-9]*\):\([0-9]*\) .*Status icon: \(.*\)/\1 \2 \3 \4 \5/p' |
    awk '{ print (($1 * 60 + $2) * 60 + $3) * 1000 + $4, $5 }'
}

# The icon the log file holds after the last $1.
icon_after() { file_log_icons | awk -v icon="$1" '$2 == icon { next_icon = ""; seen = 1; next }
                                                  seen && next_icon == "" { next_icon = $2 }
                                                  END { print next_icon }'; }
logged_after() { [ -n "$(icon_after "$1")" ]; }

# The last icon $1 stays its 2 s, the milliseconds until the log file holds another one. How late it may end is left
# to the icon's own tests, which order their checks against its timer: a busy machine runs the timer late.
shown_for() {
  local shown
  wait_for "$patience" logged_after "$1" || echo "note: the log file holds no icon after $1"
  shown=$(file_log_icons | awk -v icon="$1" '$2 == icon { shown = $1; ended = ""; next }
                                            shown != "" && ended == "" { ended = $1 - shown }
                                            END { print ended }')
  { [ -n "$shown" ] && [ "$shown" -ge 1900 ]; } || fail "the icon $1 showed for ${shown:-?} ms instead of 2 s"
  echo "icon $1 shown for $shown ms"
}

# Every start reads encrypted settings only once the launch has made them readable.
no_storage_errors() {
  ! grep 'Cannot receive object from encrypted data storage' "$log" ||
    fail "encrypted settings were read before they could be"
}

# A connection to the SSH peer, in a folder of this run, before the program first starts.
upload_folder=
if has_ssh_peer; then
  connect_to_ssh_peer "$settings_tool" tray
else
  part_without_peer "$ssh_peer_name" "the upload part"
  use_private_session_bus
fi

# Idle, then the popover.
start_program
wait_for 20 has_icon || { cat "$log"; echo "the tray icon did not appear"; exit 1; }
wait_for "$patience" last_icon_is menu || fail "the idle icon is not \"menu\": $(icons | tr '\n' ' ')"
wait_settled "$(icon_windows | head -n 1)"
tray_screenshot tray-idle
read -r x y < <(position_of "$(icon_windows | head -n 1)")
xdotool mousemove $((x + 11)) $((y + 11)) click 1
wait_for "$patience" grep -q 'Popover at' "$log" || fail "a click on the icon opened no popover"
wait_for 10 program_window_shown || echo "note: the popover is not on the screen"
wait_windows_settled
screenshot popover-open
popover=$(program_windows | head -n 1)
xdotool mousemove $((x + 11)) $((y + 11)) click 1
wait_for 10 program_window_gone "$popover" || echo "note: a second click on the icon did not close the popover"

# An upload: the session icon, percentage steps, success for 2 s, then idle.
if [ -n "$upload_folder" ]; then
  head -c 24M /dev/urandom >"$work/Tray upload.bin"
  uploading_shot=0
  timeout 10 "$program" "$work/Tray upload.bin"
  for ((i = 0; i < 600; i++)); do
    if [ "$uploading_shot" -eq 0 ] && icons | grep -q '^menu-[1-9]0$'; then
      tray_screenshot tray-uploading
      uploading_shot=1
    fi
    icons | grep -q '^menu-success$' && break
    sleep 0.1
  done
  if icons | grep -q '^menu-success$'; then
    tray_screenshot tray-success
    wait_for "$patience" last_icon_is menu || fail "the icon did not return to idle after the success icon"
  else
    fail "the upload did not end with the success icon"
    grep -i 'error\|fail' "$log" | tail -n 5
  fi
  sequence=$(icons | tr '\n' ' ')
  echo "icons: $sequence"
  # From the session start on: "alt", percentage steps in order, idle at "uploadEnd", success, idle.
  after_start=$(icons | sed -n '/^menu-alt$/,$p' | tr '\n' ' ')
  [[ "$after_start" =~ ^menu-alt\ (menu-0\ )?((menu-[1-9]0|menu-100)\ )+menu\ menu-success\ menu\ $ ]] ||
    fail "unexpected icon sequence after the upload started: $after_start"
  steps=$(icons | grep -c '^menu-[1-9]0$\|^menu-100$' || true)
  [ "$steps" -ge 3 ] || fail "only $steps percentage steps shown"
  [ "$(icons | grep '^menu-[1-9]0$\|^menu-100$' | sed 's/menu-//' | sort -n | tr '\n' ' ')" = \
    "$(icons | grep '^menu-[1-9]0$\|^menu-100$' | sed 's/menu-//' | tr '\n' ' ')" ] || fail "percentages out of order"
  shown_for menu-success
  stored=$(sqlite3 "$XDG_DATA_HOME/Ferrywing/History.sqlite" "SELECT originalFilename FROM Upload")
  [ "$stored" = "Tray upload.bin" ] || fail "history holds \"$stored\""
  [ -n "$(find "$upload_folder" -type f -size 24M)" ] || fail "the file did not reach the server"
  cmp -s "$work/Tray upload.bin" "$(find "$upload_folder" -type f -size 24M | head -1)" ||
    fail "the file on the server differs from the item"
  # Hashed while it was sent: the record carries the item's SHA-256, as text inside the stored payload.
  item_hash=$(sha256sum "$work/Tray upload.bin" | cut -c1-64)
  sqlite3 "$XDG_DATA_HOME/Ferrywing/History.sqlite" "SELECT hex(payload) FROM Upload" |
    grep -q "$(printf '%s' "$item_hash" | od -An -v -tx1 | tr -d ' \n' | tr a-f A-F)" ||
    fail "the history record lacks the item's SHA-256"
  # Staged as a hard link in the program's folder (the same file system here), gone with the upload.
  [ "$(stat -c %h "$work/Tray upload.bin")" -eq 1 ] || fail "the item's staged link outlived the upload"

  # A failure, with a file queued after it: a folder on the server under the first file's name refuses it.
  mkdir "$upload_folder/Refused.txt"
  chown "$FW_TEST_SSH_USER:" "$upload_folder/Refused.txt"
  echo "refused" >"$work/Refused.txt"
  head -c 4M /dev/urandom >"$work/After the failure.bin"
  timeout 10 "$program" "$work/Refused.txt" "$work/After the failure.bin"
  wait_for "$patience" grep -q 'Status icon: menu-error$' "$log" || fail "the failed upload showed no error icon"
  tray_screenshot tray-error
  after_failure() { [ "$(sqlite3 "$XDG_DATA_HOME/Ferrywing/History.sqlite" \
    "SELECT count(*) FROM Upload WHERE originalFilename = 'After the failure.bin'")" -eq 1 ]; }
  wait_for 60 after_failure || fail "the file queued after the failure was not uploaded"
  shown_for menu-error
  [[ "$(icon_after menu-error)" =~ ^menu(-0)?$ ]] ||
    fail "after the error icon came $(icon_after menu-error), not the icon of the program's state"
  wait_for "$patience" last_icon_is menu || fail "the icon did not return to idle after the queue: $(icons | tr '\n' ' ')"
  tray_screenshot tray-after-error
  close_alerts
fi

# The tray menu, then its last entry from the keyboard: the program ends.
open_tray_menu
screenshot tray-menu -crop 420x300+860+0 +repage
xdotool key Up Return
wait_for "$patience" bash -c "! kill -0 $app_pid" || fail "\"Quit Ferrywing\" in the tray menu did not end the program"
stop_program
no_storage_errors

# Offline: the no-network icon.
start_program FERRYWING_FORCE_OFFLINE=1
wait_for "$patience" has_icon || fail "no tray icon when offline"
wait_for "$patience" last_icon_is menu-nonet || fail "the offline icon is not \"menu-nonet\": $(icons | tr '\n' ' ')"
tray_screenshot tray-offline
# A start with an upload in the history: its row is read when the popover is filled.
read -r x y < <(position_of "$(icon_windows | head -n 1)")
xdotool mousemove $((x + 11)) $((y + 11)) click 1
wait_for "$patience" grep -q 'Popover at' "$log" || fail "a click on the icon opened no popover"
wait_for 10 program_window_shown || echo "note: the popover is not on the screen"
wait_windows_settled
screenshot popover-after-restart
# The click came after the launch: an icon replacing the offline one would have been logged by now.
last_icon_is menu-nonet || fail "the offline icon did not stay: $(icons | tr '\n' ' ')"
stop_program
no_storage_errors

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; program log:"; cat "$log"; exit 1; }
end_skipped_parts
echo "tray end-to-end: all checks passed"
