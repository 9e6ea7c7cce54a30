#!/usr/bin/env bash
# The real program under Xvfb with trayer as the tray host, uploading over SSH through a relay that passes 8 MB/s, and
# only a trickle while the test acts on a transfer under way, however long that takes. Once with SFTP, once with a
# server without it (SCP):
#  - the same name uploaded again and the running row's × pressed in the popover: the earlier file stays whole on the
#    server and no temporary file is left;
#  - the program killed (SIGKILL) mid-transfer: the name still holds the earlier, whole file;
#  - "Quit Ferrywing" from the tray menu while files wait in the queue: every name on the server holds a whole file,
#    and no temporary file is left.
# Screenshots go to OUTPUT. Exit 77 (skipped) without Xvfb, trayer, xdotool, ImageMagick, sqlite3, python3 or the SSH
# peer and Secret Service of ./test.sh.
#   ssh-interrupted-end-to-end.sh FERRYWING SETTINGS_TOOL OUTPUT
set -euo pipefail
program=$1
settings_tool=$2
output=$3

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools Xvfb trayer xdotool import convert sqlite3 python3
require_ssh_peer
start_run ssh-interrupted
mkdir -p "$output"
start_display_and_home 1280x800
log="$work/ferrywing.log"
history="$XDG_DATA_HOME/Ferrywing/History.sqlite"

rows() { sqlite3 "file:$history?mode=ro" 'SELECT count(*) FROM Upload' 2>/dev/null || echo 0; }
has_rows() { [ "$(rows)" -ge "$1" ]; }
temporary_files() { find "$upload_folder" -name '.ferrywing-*' | sed 's|.*/||'; }
no_temporary_files() { [ -z "$(temporary_files)" ]; }
server_holds() { find "$upload_folder" -mindepth 1 -printf '%f '; }

screenshot() {
  import -window root "$work/screen.png"
  convert "$work/screen.png" -crop 420x300+860+0 +repage "$output/$1.png"
  echo "screenshot: $output/$1.png"
}

click_icon() {
  read -r x y < <(position_of "$(icon_windows | head -n 1)")
  xdotool mousemove $((x + 11)) $((y + 11)) click "$1"
}

# The × of the popover's first row, which shows while the pointer rests on the row.
press_abort_on_first_row() {
  local lines popover left top width before abort_x abort_y abort_area
  lines=$(wc -l <"$log")
  click_icon 1
  wait_for "$patience" bash -c "tail -n +$((lines + 1)) '$log' | grep -q 'Popover at'" || { fail "no popover"; return; }
  popover=$(tail -n +$((lines + 1)) "$log" | sed -n 's/.*Popover at \([0-9]*\),\([0-9]*\) \([0-9]*\)x.*/\1 \2 \3/p' |
    head -n 1)
  read -r left top width <<<"$popover"
  wait_for 10 program_window_shown || echo "note: the popover is not on the screen"
  popover=$(program_windows | head -n 1)
  # The transfer keeps changing the popover: it has painted, and the × shows where nothing was.
  wait_painted "$popover"
  abort_x=$((left + width - first_row_abort_inset))
  abort_y=$((top + first_row_middle))
  abort_area="24x24+$((abort_x - 12))+$((abort_y - 12))"
  before=$(window_look root "$abort_area")
  xdotool mousemove $((left + width / 2)) "$abort_y"
  wait_changed root "$before" "$abort_area"
  screenshot "$1"
  xdotool mousemove "$abort_x" "$abort_y" click 1
}

# The program with an SSH connection through the relay to port $1, uploading into a folder of this run ($2).
start_with_server() {
  hold="$work/relay-$2.hold"
  start_throttled_relay "$1" 8000000 "$hold"
  connect_to_ssh_peer "$settings_tool" "ssh-interrupted-$2" "$relay_port"
  start_launched "$program"
  wait_for "$patience" has_icon || { cat "$log"; echo "the tray icon did not appear"; exit 1; }
}

# Every file directly in the upload folder whose name does not start with "." equals the item of that name in $1.
public_names_hold_whole_files() {
  local file
  for file in "$upload_folder"/*; do
    [ -e "$file" ] || continue
    cmp -s "$file" "$1/$(basename "$file")" || fail "$2: $(basename "$file") on the server is not the whole item"
  done
}

run_against() {
  local kind=$1 port=$2
  echo "--- $kind"
  mkdir -p "$work/$kind/first" "$work/$kind/second" "$work/$kind/third" "$work/$kind/queue"
  head -c 16M /dev/urandom >"$work/$kind/first/huge.bin"
  head -c 48M /dev/urandom >"$work/$kind/second/huge.bin"
  head -c 48M /dev/urandom >"$work/$kind/third/huge.bin"
  # A home of its own: no rows or retries of the run before.
  rm -rf "$home"
  use_private_home
  : >"$log"
  start_with_server "$port" "$kind"

  # A whole huge.bin, then the same name again, aborted with × while it is sent.
  timeout "$patience" "$program" "$work/$kind/first/huge.bin"
  wait_for "$patience" has_rows 1 || fail "$kind: the first upload was not stored"
  touch "$hold"
  timeout "$patience" "$program" "$work/$kind/second/huge.bin"
  wait_for "$patience" sending_to_server || fail "$kind: the second upload did not start"
  press_abort_on_first_row "$kind-abort-row"
  rm -f "$hold"
  wait_for "$patience" no_temporary_files || fail "$kind: after the abort, temporary files are left: $(temporary_files)"
  cmp -s "$work/$kind/first/huge.bin" "$upload_folder/huge.bin" ||
    fail "$kind: after the abort, huge.bin is not the earlier whole file ($(stat -c %s "$upload_folder/huge.bin") bytes)"
  [ "$(rows)" -eq 1 ] || fail "$kind: the aborted upload has a history row"

  # The same name again, and the program killed while it is sent.
  touch "$hold"
  timeout "$patience" "$program" "$work/$kind/third/huge.bin"
  wait_for "$patience" sending_to_server || fail "$kind: the third upload did not start"
  kill -KILL "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  rm -f "$hold"
  cmp -s "$work/$kind/first/huge.bin" "$upload_folder/huge.bin" ||
    fail "$kind: after SIGKILL, huge.bin is not the earlier whole file ($(stat -c %s "$upload_folder/huge.bin") bytes)"
  echo "$kind: after SIGKILL the server holds: $(server_holds)"
  find "$upload_folder" -name '.ferrywing-*' -delete

  # Four files handed over at once, and "Quit Ferrywing" while the second is sent. The relay passes only a trickle
  # all along: the small first file goes through it, and the second is still under way when the test quits.
  head -c 256K /dev/urandom >"$work/$kind/queue/big-1.bin"
  for i in 2 3 4; do head -c 16M /dev/urandom >"$work/$kind/queue/big-$i.bin"; done
  start_launched "$program"
  wait_for "$patience" has_icon || fail "$kind: no tray icon after the restart"
  touch "$hold"
  timeout "$patience" "$program" "$work/$kind/queue/"big-*.bin
  wait_for "$patience" has_rows 2 || fail "$kind: the first queued upload was not stored"
  wait_for "$patience" sending_to_server || fail "$kind: the second queued upload did not start"
  open_tray_menu
  screenshot "$kind-quit-menu"
  xdotool key Up Return
  rm -f "$hold"
  wait_for "$patience" bash -c "! kill -0 $app_pid" || fail "$kind: \"Quit Ferrywing\" did not end the program"
  wait "$app_pid" 2>/dev/null || true
  no_temporary_files || fail "$kind: after the quit, temporary files are left: $(temporary_files)"
  rm "$upload_folder/huge.bin"
  public_names_hold_whole_files "$work/$kind/queue" "$kind: after the quit"
  echo "$kind: after the quit the server holds: $(server_holds)"
}

# Where the first row's middle and its × lie in the popover (its header above the rows).
first_row_middle=${FW_TEST_FIRST_ROW_MIDDLE:-80}
first_row_abort_inset=${FW_TEST_FIRST_ROW_ABORT_INSET:-24}

run_against sftp "$FW_TEST_SSH_PORT"
run_against scp "$FW_TEST_SSH_SCP_ONLY_PORT"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; end of the program log:"; tail -n 60 "$log"; exit 1; }
echo "ssh interrupted end-to-end: all checks passed"
