# Shared by the end-to-end scripts that drive the real programs: the checks that skip a run, its work folder and
# background processes, counted failures and waiting with retries.
# shellcheck shell=bash
failures=0
parts_skipped=0

# Exits 77 (skipped) unless every tool named is installed.
require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: skipping"; exit 77; }
  done
}

# Whether the SSH peer and the Secret Service that ./test.sh starts as root are there.
has_ssh_peer() {
  [ -n "${FW_TEST_SSH_PORT:-}" ] && [ -n "${FW_TEST_SECRET_SERVICE:-}" ] && [ "$(id -u)" -eq 0 ]
}

# A peer that ./test.sh starts is missing ($1 names it): the run is skipped (exit 77), but under ./test.sh, which
# exports FW_TEST_PEERS_REQUIRED, it fails.
peer_missing() {
  if [ -n "${FW_TEST_PEERS_REQUIRED:-}" ]; then
    echo "FAIL: $1 did not come up under ./test.sh"
    exit 1
  fi
  echo "$1 is not there (run through ./test.sh as root): skipping"
  exit 77
}

# The same for a part of the run ($2 says which): the rest goes on, and end_skipped_parts then ends the run as
# skipped.
part_without_peer() {
  if [ -n "${FW_TEST_PEERS_REQUIRED:-}" ]; then
    fail "$1 did not come up under ./test.sh"
  else
    echo "note: $1 is not there (run through ./test.sh as root): $2 is skipped"
    parts_skipped=1
  fi
}

# Exits 77 (skipped) once every check passed, when a part was skipped for want of a peer.
end_skipped_parts() {
  [ "$parts_skipped" -eq 0 ] || { echo "the checks that ran passed; the parts without their peer were skipped"; exit 77; }
}

ssh_peer_name="the SSH peer or the Secret Service (FW_TEST_SSH_PORT, FW_TEST_SECRET_SERVICE)"

# Skips (or fails, see peer_missing) the run without the SSH peer.
require_ssh_peer() {
  has_ssh_peer || peer_missing "$ssh_peer_name"
}

# The run's own folder in $work and the array background, whose processes end with the run; the folder goes then
# too, and so do the paths added to the array leftovers.
#   start_run tray
start_run() {
  work=$(mktemp -d "/tmp/ferrywing-$1-XXXXXX")
  background=()
  leftovers=()
  trap end_run EXIT
  set -o errtrace
  trap 'report_stop "$LINENO" "$?"' ERR
}

# A command that fails outside any check ends the run (set -e): says which one, where the run would otherwise end
# without a word. Failures inside a command substitution, or where set -e is off, end nothing and are not told.
report_stop() {
  [[ $- == *e* && $BASHPID == "$$" ]] || return 0
  echo "the run stopped at ${BASH_SOURCE[1]##*/}:$1 (${FUNCNAME[*]:1}), where this failed with status $2:" \
    "$BASH_COMMAND" >&2
}

end_run() {
  local status=$?
  # The program first, while its display is there: a display that dies under it ends it at once from Qt's X11
  # thread, while its own threads still work, instead of through its quit.
  if [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null; then
    wait_for "$patience" bash -c "! kill -0 $app_pid" || true
  fi
  # A sanitizer reports as the program ends, after the checks that read its log.
  if [ "$status" -ne 0 ] && [ -n "${log:-}" ]; then grep -A 60 -m 1 "Sanitizer" "$log" 2>/dev/null || true; fi
  for pid in "${background[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work" "${leftovers[@]}"
}

# A copy of file $1 that every account can read, for another account's process: the checkout may lie in a folder it
# cannot enter. Sets REPLY to its path; the copy goes at the end of the run.
readable_copy() {
  REPLY=$(mktemp /tmp/ferrywing-readable-XXXXXX)
  leftovers+=("$REPLY")
  cp "$1" "$REPLY"
  chmod 644 "$REPLY"
}

# The SFTP relay named (a script of tests/support) and what it imports, copied into folder $2 for the SSH peer's user
# to run.
copy_sftp_relay() {
  local file
  for file in "$1" sftp_packets.py; do
    cp "$(dirname "${BASH_SOURCE[0]}")/$file" "$2/$file"
    chmod 644 "$2/$file"
  done
  chmod 755 "$2"
}

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The processes executing PROGRAM (a full path) whose environment holds MARKER (NAME=VALUE) when one is given. Only
# processes named after the program are read: reading every process's files takes seconds on a busy machine.
#   processes_running PROGRAM [MARKER]
processes_running() {
  local name pid
  name=$(basename "$1")
  for pid in $(pgrep -x "${name:0:15}"); do
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$1" ] || continue
    [ -z "${2:-}" ] || tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "$2" || continue
    echo "$pid"
  done
  return 0
}

# The bound, in seconds, of a wait for what is bound to happen: only a hang takes this long, however busy the machine
# is. A shorter bound fails on a loaded machine before anything went wrong.
patience=120

# Retries a command for up to $1 seconds of the clock: a command that is slow on a busy machine does not stretch the
# bound.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# A deliberate window for something that must NOT happen, where no later event tells that it would have happened by
# now: true when the command stays false for $1 seconds, watched all along.
#   never_within SECONDS COMMAND...
never_within() {
  ! wait_for "$@"
}

# Starts Xvfb on a free display of the size given ("1280x800x24") and exports DISPLAY; after start_run.
start_xvfb() {
  sh "$(dirname "${BASH_SOURCE[0]}")/../share/start-xvfb.sh" "$1" >"$work/display" 2>"$work/xvfb.log" &
  background+=($!)
  wait_for "$patience" test -s "$work/display" || { cat "$work/xvfb.log"; echo "Xvfb did not start"; exit 1; }
  export DISPLAY=":$(cat "$work/display")"
}

# Writes $work/bus.conf: a session bus on the socket given that starts no service by itself, so what a run does not
# start is not there.
write_bus_config() {
  cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/></policy>
</busconfig>
CONF
}

# A session bus of the run's own, which ends with it. Without one, D-Bus would start a bus for the display that
# outlives the run, and the portals that bus starts mount a file system in the run's folder.
use_private_session_bus() {
  write_bus_config "$work/bus"
  dbus-daemon --config-file="$work/bus.conf" --nofork --nosyslog >"$work/bus.log" 2>&1 </dev/null &
  background+=($!)
  wait_for "$patience" test -S "$work/bus" || { cat "$work/bus.log"; echo "the session bus did not start"; exit 1; }
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"
}

# The program's own home below $work, so other runs never meet its settings or its single-instance socket; a run
# that plays several computers names a home for each.
#   use_private_home [NAME]
use_private_home() {
  home="$work/${1:-home}"
  export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
  export XDG_STATE_HOME="$home/.local/state" XDG_CACHE_HOME="$home/.cache" TMPDIR="$work/tmp"
  export QT_QPA_PLATFORM=xcb
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$TMPDIR"
}

# Starts the program with its output in `log` and waits until it has launched; its process id is in app_pid.
start_launched() {
  "$1" >"$log" 2>&1 &
  app_pid=$!
  background+=("$app_pid")
  wait_for "$patience" grep -q 'Status icon: ' "$log" || { cat "$log"; echo "the program did not start"; exit 1; }
}

# Quits the program started last (app_pid) as a user does, through "Quit Ferrywing", the last entry of the tray menu:
# the menu opened by a right click on the icon, then the entry chosen from the keyboard. The command given, if any,
# runs while the menu is open (a screenshot of it).
#   quit_from_tray [COMMAND...]
quit_from_tray() {
  open_tray_menu
  [ "$#" -eq 0 ] || "$@"
  xdotool key Up Return
  wait_for "$patience" bash -c "! kill -0 $app_pid" || fail "\"Quit Ferrywing\" in the tray menu did not end the program"
  stop_program
}

# Ends the program started last (app_pid).
stop_program() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
}

# A folder of this run on the SSH peer, in upload_folder and removed with the run, and a connection to it that the
# given tool stores in the program's settings before the program starts; after use_private_home.
#   connect_to_ssh_peer SETTINGS_TOOL NAME [PORT]   (PORT: a server of the suite's own instead of the peer's)
connect_to_ssh_peer() {
  upload_folder="$FW_TEST_SSH_HOME/$2-$(basename "$work")"
  leftovers+=("$upload_folder")
  mkdir -p "$upload_folder"
  chown "$FW_TEST_SSH_USER:" "$upload_folder"
  "$1" "$XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist" "127.0.0.1:${3:-$FW_TEST_SSH_PORT}" "$FW_TEST_SSH_USER" \
    "$upload_folder" "https://files.example/$2" "$FW_TEST_SSH_KEY.pub" "$FW_TEST_SSH_KEY"
}

# Whether the server holds a temporary file with bytes in upload_folder: a transfer is under way there.
sending_to_server() { [ -n "$(find "$upload_folder" -name '.ferrywing-*' -size +0)" ]; }

# A throttled-relay.py on loopback to port $1 that passes $2 bytes a second, only a trickle while file $3 exists and
# nothing while file $4 exists; it ends with the run, and the port it listens on goes to relay_port.
#   start_throttled_relay PORT BYTES_PER_SECOND HOLD_FILE [STALL_FILE]
start_throttled_relay() {
  local port_file
  port_file=$(mktemp -u "$work/relay-XXXXXX")
  python3 "$(dirname "${BASH_SOURCE[0]}")/throttled-relay.py" "$1" "$2" "$port_file" "$3" ${4:+"$4"} &
  background+=($!)
  wait_for "$patience" test -s "$port_file" || { echo "the relay did not start"; exit 1; }
  relay_port=$(cat "$port_file")
}

# The windows xdotool's search finds with the arguments given, one id a line; fails when none. A window destroyed while
# xdotool walks the tree stops the walk with an X error and no ids, as if nothing matched: the walk is done again.
find_windows() {
  local found
  for _ in {1..20}; do
    found=$(xdotool search "$@" 2>&1) || true
    grep -q '^X Error' <<<"$found" || break
  done
  grep -E '^[0-9]+$' <<<"$found"
}

# An Xvfb display of the given size with trayer as the tray host at the top right, and a home of the program's own.
#   start_display_and_home 1280x800
start_display_and_home() {
  start_xvfb "$1x24"
  trayer --edge top --align right --widthtype request --height 24 --transparent false --tint 0xdddddd \
    --SetDockType true >"$work/trayer.log" 2>&1 &
  background+=($!)
  wait_for "$patience" find_windows --name '^panel$' || {
    # Xvfb's own log is written once it has ended.
    cat "$work/trayer.log" "$work/xvfb.log"
    pgrep -a -f "Xvfb $DISPLAY " || echo "no Xvfb runs on $DISPLAY"
    ls -l /tmp/.X11-unix
    echo "trayer did not start on $DISPLAY"
    exit 1
  }
  use_private_home
}

# The program's tray icons, as trayer embeds them: Qt's own 1x1 windows of the class are none, nor are its windows
# larger than an icon (popover, menus, alerts).
icon_windows() {
  local window width height
  for window in $(find_windows --onlyvisible --classname '^ferrywing$'); do
    eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(WIDTH|HEIGHT)=' | tr 'A-Z' 'a-z')"
    [ "$width" -gt 1 ] && [ "$width" -lt 100 ] && echo "$window"
  done
  return 0
}

has_icon() { [ -n "$(icon_windows)" ]; }

# Visible windows of the program larger than its tray icon: its popover, menus and alerts.
program_windows() {
  local window width height
  for window in $(find_windows --onlyvisible --classname '^ferrywing$'); do
    eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(WIDTH|HEIGHT)=' | tr 'A-Z' 'a-z')"
    [ "$width" -ge 100 ] && echo "$window"
  done
  return 0
}

program_window_shown() { [ -n "$(program_windows)" ]; }
# The first window of the program not listed in windows_before (program_windows taken before an action), and
# whether there is one.
new_window() { program_windows | grep -vxF -- "$windows_before" | head -n 1; }
new_window_shown() { [ -n "$(new_window)" ]; }

# With neither the popover nor a menu open, the program's large windows are its alerts.
alert_windows() { program_windows; }
alert_shown() { [ -n "$(alert_windows)" ]; }
program_window_gone() { ! program_windows | grep -qx "$1"; }
alert_gone() { program_window_gone "$1"; }

# Answers each alert with a click on its only button, at its bottom right, until none is left.
close_alerts() {
  local window left top width height
  for ((round = 0; round < 10; round++)); do
    window=$(alert_windows)
    window=${window%%$'\n'*}
    [ -n "$window" ] || return 0
    read -r left top < <(position_of "$window")
    eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(WIDTH|HEIGHT)=' | tr 'A-Z' 'a-z')"
    xdotool mousemove $((left + width - 52)) $((top + height - 24)) click 1
    wait_for 10 alert_gone "$window" || true
  done
  fail "alerts stay open"
}

# The program's visible popups, its menus and popover: windows that bypass the window manager, larger than its icon.
popup_windows() {
  local window
  for window in $(program_windows); do
    xwininfo -id "$window" | grep -q 'Override Redirect State: yes' && echo "$window"
  done
  return 0
}

popup_shown() { [ -n "$(popup_windows)" ]; }

# Clicks mouse button $3 at $1,$2 and waits until a menu that was not open before has painted; its window goes to
# menu_window. $4 names the click for a note when none opens.
#   open_menu_at X Y BUTTON WHAT
open_menu_at() {
  menus_before=$(popup_windows)
  xdotool mousemove "$1" "$2" click "$3"
  menu_window=
  wait_for 10 new_menus || { echo "note: $4 opened no menu"; return 0; }
  menu_window=$(new_menus | head -n 1)
  wait_painted "$menu_window"
  wait_settled "$menu_window"
}

new_menus() { popup_windows | grep -vxF -- "$menus_before"; }

# Opens the tray menu with a right click on the icon and waits until it has painted; its window goes to tray_menu.
open_tray_menu() {
  local x y
  read -r x y < <(position_of "$(icon_windows | head -n 1)")
  open_menu_at $((x + 11)) $((y + 11)) 3 "a right click on the tray icon"
  tray_menu=$menu_window
}

# Waits until the picture of each of the program's windows larger than its icon stops changing, or with "painted"
# (a transfer keeps changing the popover) until each has painted.
#   wait_windows_settled [painted]
wait_windows_settled() {
  local window
  for window in $(program_windows); do
    if [ "${1:-}" = painted ]; then wait_painted "$window"; else wait_settled "$window"; fi
  done
}

# "COLOURS SIGNATURE" of what window $1 shows now, or the part of it given as $2 ("WxH+X+Y"): how many colours, and
# a hash of the pixels.
window_look() {
  # Without a window on the screen, import would wait for a click that picks one.
  [ -n "$1" ] || return 1
  [ "$1" = root ] || xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' || return 1
  timeout 10 import -window "$1" ${2:+-crop "$2"} miff:- 2>/dev/null |
    convert - +repage -format '%k %#' info: 2>/dev/null
}

# Whether window $1 (or its part $2) shows something painted: more than one colour.
look_painted() {
  local look
  look=$(window_look "$@") && [ -n "$look" ] && [ "${look%% *}" -gt 1 ]
}

# Whether window $1 (or its part $2) shows what it showed at the last call.
look_unchanged() {
  local look
  look=$(window_look "$@") || return 1
  [ -n "$look" ] && [ "$look" = "${last_look:-}" ] && return 0
  last_look=$look
  return 1
}

# Waits until window $1 (or its part $2) has painted, without waiting for it to stop changing.
wait_painted() {
  [ -n "$1" ] || { echo "note: no window to wait for"; return 0; }
  wait_for 10 look_painted "$@" || echo "note: window $1 did not paint"
}

# Waits until the picture of window $1 (or its part $2) stops changing.
wait_settled() {
  [ -n "$1" ] || { echo "note: no window to wait for"; return 0; }
  last_look=
  wait_for 10 look_unchanged "$@" || echo "note: window $1 did not settle"
}

# Waits until window $1 (or its part $3) shows something other than look $2 (window_look before an action), then
# until it settles.
wait_changed() {
  local window=$1 before=$2 part=${3:-}
  look_changed() { [ "$(window_look "$window" "$part")" != "$before" ]; }
  wait_for 10 look_changed || echo "note: window $window did not change"
  wait_settled "$window" "$part"
}

# The visible window with the title given, whether it is there, and whether none is left.
window_named() { find_windows --onlyvisible --name "^$1\$" | head -n 1; }
window_shown() { [ -n "$(window_named "$1")" ]; }
no_window_named() { ! window_shown "$1"; }

# "X Y W H" of the visible window with the title given.
window_geometry() {
  local window wx wy
  window=$(window_named "$1")
  [ -n "$window" ] || return 1
  read -r wx wy < <(position_of "$window")
  xdotool getwindowgeometry "$window" | sed -n "s/.*Geometry: \([0-9]*\)x\([0-9]*\).*/$wx $wy \1 \2/p"
}

# "X Y" of a window's top left corner.
position_of() {
  xdotool getwindowgeometry "$1" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p'
}

# Clicks at a place of the window with the title given, relative to its top left corner.
click_in() {
  local x y
  read -r x y _ < <(window_geometry "$1")
  xdotool mousemove $((x + $2)) $((y + $3)) click 1
}

# A shown window with the title given other than the one whose id is given.
other_window() { find_windows --onlyvisible --name "^$1\$" | grep -vx "$2" | head -n 1; }
