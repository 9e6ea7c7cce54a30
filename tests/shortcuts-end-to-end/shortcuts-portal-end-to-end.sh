#!/usr/bin/env bash
# The real program where no program can take keys itself but the desktop binds shortcuts through its portal (KDE
# Plasma on Wayland; here the program runs without X11, offscreen, on a session bus of the run's own with a fake of
# the portal):
#  - the shortcut stored before the start is bound at start-up, under the command's description;
#  - a press the portal reports runs the command ("capturing screen..." in the log), once;
#  - a shortcut stored while the program runs replaces the set: the new one runs, the earlier one no longer does.
# Exit 77 (skipped) without dbus-daemon or dbus-send.
#   shortcuts-portal-end-to-end.sh FERRYWING SHORTCUT_TOOL PORTAL_TOOL
set -euo pipefail
program=$1
shortcut_tool=$2
portal_tool=$3

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools dbus-daemon dbus-send
start_run shortcuts-portal
use_private_home
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY
settings="$XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist"
log="$work/ferrywing.log"
bound="$work/bound"

dbus-daemon --session --fork --nosyslog --address="unix:path=$work/bus" --print-address=1 --print-pid=1 \
  </dev/null >"$work/bus.info"
mapfile -t bus_info <"$work/bus.info"
export DBUS_SESSION_BUS_ADDRESS=${bus_info[0]}
background+=("${bus_info[1]}")
"$portal_tool" "$bound" >"$work/portal.log" 2>&1 &
background+=($!)
wait_for 10 test -e "$bound" || { cat "$work/portal.log"; echo "the fake portal did not start"; exit 1; }

# A trigger pressed on the desktop; prints how many bound shortcuts it reached.
press() {
  dbus-send --session --print-reply=literal --dest=org.freedesktop.portal.Desktop /test \
    net.quorvo.FerrywingTest.Press "string:$1" | awk '{print $2}'
}

captures() {
  grep -c 'capturing screen\.\.\.' "$log" || true
}

captures_are() {
  [ "$(captures)" -eq "$1" ]
}

captures_reach() {
  [ "$(captures)" -ge "$1" ]
}

"$shortcut_tool" "$settings" captureScreenShortcut "Ctrl+Alt+S"
start_launched "$program"

wait_for 20 grep -qx 'CTRL+ALT+s = Ferrywing: Capture Screen Shot' "$bound" \
  || fail "the stored shortcut was not bound at start-up: $(cat "$bound")"
[ "$(press CTRL+ALT+s)" = 1 ] || fail "the bound shortcut did not reach the program"
wait_for "$patience" captures_are 1 || fail "a press logged \"capturing screen...\" $(captures) times instead of once"

"$shortcut_tool" "$settings" captureScreenShortcut "Ctrl+Shift+F2"
wait_for 20 grep -qx 'CTRL+SHIFT+F2 = Ferrywing: Capture Screen Shot' "$bound" \
  || fail "the shortcut stored while running was not bound: $(cat "$bound")"
[ "$(grep -c ' = ' "$bound")" -eq 1 ] || fail "the portal holds more than the new shortcut: $(cat "$bound")"
[ "$(press CTRL+ALT+s)" = 0 ] || fail "the earlier shortcut is still bound"
[ "$(press CTRL+SHIFT+F2)" = 1 ] || fail "the new shortcut did not reach the program"
wait_for "$patience" captures_are 2 || fail "the new shortcut logged \"capturing screen...\" $(captures) times in all, not twice"
# The portal's signals reach the program in order: a second run for the press above is logged before the next press.
[ "$(press CTRL+SHIFT+F2)" = 1 ] || fail "the new shortcut did not reach the program when pressed again"
wait_for "$patience" captures_reach 3 || fail "pressed again, the new shortcut logged no \"capturing screen...\""
captures_are 3 || fail "\"capturing screen...\" was logged $(captures) times for three presses"

# The fake implements global shortcuts only: a refused call of another portal interface is no fault here.
if grep -E '^refused: (CreateSession|BindShortcuts|Close)' "$bound"; then
  fail "the program made calls the portal refuses"
fi

stop_program
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; program log:"; cat "$log"; exit 1; }
echo "shortcuts through the portal, end-to-end: all checks passed"
