# Shared by the end-to-end scripts that drive the real programs: counted failures and waiting with retries.
# shellcheck shell=bash
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Retries a command for up to $1 seconds.
wait_for() {
  local seconds=$1
  shift
  for ((i = 0; i < seconds * 10; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# Starts Xvfb on a free display of the size given ("1280x800x24") and exports DISPLAY. Needs $work and the array
# background, whose processes the script ends on exit.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  background+=($!)
  wait_for 10 test -s "$work/display" || { echo "Xvfb did not start"; exit 1; }
  export DISPLAY=":$(cat "$work/display")"
}

# The program's own home below $work, so other runs never meet its settings or its single-instance socket.
use_private_home() {
  home="$work/home"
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
  wait_for 20 grep -q 'Status icon: ' "$log" || { cat "$log"; echo "the program did not start"; exit 1; }
}

# An Xvfb display of the given size with trayer as the tray host at the top right, and a home of the program's own.
#   start_display_and_home 1280x800
start_display_and_home() {
  start_xvfb "$1x24"
  trayer --edge top --align right --widthtype request --height 24 --transparent false --tint 0xdddddd \
    --SetDockType true >"$work/trayer.log" 2>&1 &
  background+=($!)
  wait_for 10 xdotool search --name '^panel$' || { echo "trayer did not start"; exit 1; }
  use_private_home
}

# The tray icon's window, as trayer embeds it.
icon_window() {
  local window
  for window in $(xdotool search --classname '^ferrywing$'); do
    xdotool getwindowgeometry "$window" | grep -q 'Geometry: 1x1' || { echo "$window"; return 0; }
  done
  return 1
}
