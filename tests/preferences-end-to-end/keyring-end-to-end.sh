#!/usr/bin/env bash
# The real program under Xvfb with trayer as the tray host, with an Azure connection whose secret is in a keyring of
# the run's own, GNOME Keyring on a session bus that starts the keyring's unlock prompt on the run's display; the
# keyring is locked before the program starts:
#  - an upload asks the keyring to unlock; when the user cancels its prompt, the alert says that the keyring is
#    locked, not that credentials were never entered;
#  - the connection editor, whose secret the keyring refuses to store, stays open with what was typed and stores
#    nothing; once the keyring is unlocked, Done stores what was typed and closes the editor;
#  - a new connection whose secret the keyring refuses: Cancel leaves no connection behind.
# Screenshots go to OUTPUT (their paths are printed). Exit 77 (skipped) without Xvfb, trayer, xdotool,
# ImageMagick, GNOME Keyring or its prompter (gcr).
#   keyring-end-to-end.sh FERRYWING AZURE_SETTINGS_TOOL PREFS_SETTINGS_TOOL OUTPUT
set -euo pipefail
program=$1
azure_tool=$2
prefs_tool=$3
output=$4

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

prompter_service=/usr/share/dbus-1/services/org.gnome.keyring.SystemPrompter.service
require_tools Xvfb trayer xdotool import convert dbus-daemon gnome-keyring-daemon gdbus
[ -f "$prompter_service" ] || { echo "the keyring's prompter (gcr) is missing: skipping"; exit 77; }
start_run keyring
mkdir -p "$output"
start_display_and_home 1280x800
log="$work/ferrywing.log"
settings="$XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist"
keyring_password=ferrywing-test

screenshot() {
  local file="$output/$1.png"
  shift
  import -window root "$work/screen.png"
  convert "$work/screen.png" "$@" "$file"
  echo "screenshot: $file"
}

# A session bus that starts nothing but the keyring's prompter, on this display.
write_bus_config "$work/bus"
mkdir -p "$work/services"
cp "$prompter_service" "$work/services/"
sed -i "s|</busconfig>|  <servicedir>$work/services</servicedir>\n</busconfig>|" "$work/bus.conf"
dbus-daemon --config-file="$work/bus.conf" --nofork --nosyslog >"$work/bus.log" 2>&1 </dev/null &
background+=($!)
wait_for "$patience" test -S "$work/bus" || { cat "$work/bus.log"; echo "the session bus did not start"; exit 1; }
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"

# The keyring, its login collection made and unlocked with the password given, as at a desktop login.
mkdir -p "$work/keyring/control" "$work/keyring/data"
chmod 700 "$work/keyring" "$work/keyring/control"
keyring_daemon() {
  HOME="$work/keyring" XDG_DATA_HOME="$work/keyring/data" gnome-keyring-daemon --components=secrets \
    --control-directory="$work/keyring/control" "$@" >/dev/null 2>>"$work/keyring.log"
}
printf '%s' "$keyring_password" | keyring_daemon --unlock
keyring_daemon --start </dev/null
background+=("$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets | awk '{print $2}')")
secrets() {
  gdbus call --session -d org.freedesktop.secrets -o /org/freedesktop/secrets -m "org.freedesktop.Secret.Service.$1" \
    "$2"
}
login_collection=/org/freedesktop/secrets/collection/login

# The connection, its shared access signature in the keyring; no request reaches a server in this run.
"$azure_tool" "$settings" keyringtest "$(printf 'key' | base64)" before blob.localhost:9 >/dev/null
"$prefs_tool" "$settings" shorten http://127.0.0.1:9 >/dev/null
secrets Lock "['$login_collection']" >/dev/null
locked() { secrets SearchItems "{'server': 'Ferrywing'}" | grep -q "\[\], \[objectpath"; }
locked || fail "the keyring did not lock: $(secrets SearchItems "{'server': 'Ferrywing'}")"

start_launched "$program"
wait_for "$patience" has_icon || { cat "$log"; echo "the tray icon did not appear"; exit 1; }

# The prompt the keyring shows on the display, once shown.
prompt_window() { find_windows --onlyvisible --classname '^gcr-prompter$' | head -n 1; }
prompt_shown() { [ -n "$(prompt_window)" ]; }
# True once the prompt whose id is given has closed.
prompt_closed() { ! xdotool getwindowname "$1" >/dev/null 2>&1 || ! prompt_shown; }
# Clicks Done, at the bottom right of the editor with the title given whatever its height.
click_done() {
  local x y w h
  read -r x y w h < <(window_geometry "${1:-Test container}")
  xdotool mousemove $((x + w - 52)) $((y + h - 23)) click 1
}
# Answers the alert shown over the windows listed in windows_before with its default button.
close_new_alert() {
  local window x y w h
  window=$(new_window)
  read -r x y < <(position_of "$window")
  eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(WIDTH|HEIGHT)=' | tr 'A-Z' 'a-z')"
  xdotool mousemove $((x + width - 52)) $((y + height - 24)) click 1
  wait_for "$patience" program_window_gone "$window" || fail "the alert stayed open"
}
# Unlocks the keyring through its prompt, as the user does.
unlock_in_prompt() {
  local x y
  read -r x y < <(position_of "$(prompt_window)")
  xdotool mousemove $((x + 350)) $((y + 84)) click 1
  xdotool type --delay 20 "$keyring_password"
  click_prompt 46
}
# Clicks a button of the prompt, by its place from the prompt's bottom right corner: Cancel 136, Unlock 46 pixels
# from its right edge.
click_prompt() {
  local window x y width height
  window=$(prompt_window)
  read -r x y < <(position_of "$window")
  eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(WIDTH|HEIGHT)=' | tr 'A-Z' 'a-z')"
  xdotool mousemove $((x + width - $1)) $((y + height - 20)) click 1
  wait_for "$patience" prompt_closed "$window" ||
    fail "the keyring's prompt stayed open"
}
# An upload reads the secret: the keyring asks to be unlocked, the user cancels, the alert names the locked keyring.
printf 'upload\n' >"$work/upload.txt"
timeout 10 "$program" "$work/upload.txt"
wait_for "$patience" prompt_shown || fail "the read asked the keyring for no unlock prompt"
wait_settled "$(prompt_window)"
screenshot keyring-unlock-prompt-on-read -crop 640x200+0+0 +repage
click_prompt 136
wait_for "$patience" alert_shown || fail "no alert followed the cancelled unlock"
wait_windows_settled
screenshot keyring-locked-alert
grep -q 'Keychain read of "Ferrywing" / "connection-.*-azure": the item is in a locked collection' "$log" ||
  fail "the read did not tell the locked keyring from a missing secret"
close_alerts

# The editor of the connection, from the Connection pane of the preferences (the tray menu's third entry from the
# bottom).
open_tray_menu
xdotool key Up Up Up Return
wait_for 30 window_geometry Preferences || { cat "$log"; echo "the preferences did not open"; exit 1; }
wait_for "$patience" prompt_shown || fail "the preferences' read asked the keyring for no unlock prompt"
wait_settled "$(prompt_window)"
unlock_in_prompt
wait_settled "$(window_named Preferences)"
click_in Preferences 114 28
wait_for "$patience" window_geometry Connection || fail "the toolbar did not show the connections"
wait_settled "$(window_named Connection)"
read -r x y _ < <(window_geometry Connection)
xdotool mousemove $((x + 78)) $((y + 83)) click --repeat 2 1
wait_for "$patience" window_shown "Test container" || fail "a double click on the connection opened no editor"
editor=$(window_named "Test container")
wait_settled "$editor"
stored_container() { "$prefs_tool" "$settings" field azure_container; }
container_is() { [ "$(stored_container)" = "$1" ]; }

# The keyring locks again while the editor is open; a new container name is typed and Done pressed. The keyring
# asks to be unlocked before it stores the secret, the user cancels: the editor stays with what was typed, and
# nothing is stored.
secrets Lock "['$login_collection']" >/dev/null
click_in "Test container" 314 140
xdotool key ctrl+a
xdotool type --delay 20 after
windows_before=$(program_windows)
click_done
wait_for "$patience" prompt_shown || fail "storing the secret asked the keyring for no unlock prompt"
wait_settled "$(prompt_window)"
click_prompt 136
wait_for "$patience" new_window_shown || fail "no alert followed the refused secret"
wait_windows_settled
screenshot keyring-store-refused-alert -crop 800x600+240+100 +repage
close_new_alert
window_shown "Test container" || fail "the editor closed although the keyring refused its secret"
container_is before || fail "the record was stored without its secret: its container is now $(stored_container)"
wait_settled "$editor"
screenshot keyring-editor-kept-open -crop 800x600+240+100 +repage

# Done again, and the user unlocks the keyring this time: what was typed is stored and the editor closes.
click_done
wait_for "$patience" prompt_shown || fail "the second Done asked the keyring for no unlock prompt"
wait_settled "$(prompt_window)"
unlock_in_prompt
wait_for "$patience" no_window_named "Test container" || fail "the editor stayed open once the keyring took the secret"
wait_for "$patience" container_is after || fail "the container stored is $(stored_container), not the one typed"

# A new connection from the "+" menu (Azure, its sixth entry), the keyring locked again: Done names it after what
# was typed and the keyring refuses its secret; Cancel then leaves no connection behind.
names() { "$prefs_tool" "$settings" field name | sort | tr '\n' ' '; }
names_before=$(names)
names_are() { [ "$(names)" = "$1" ]; }
secrets Lock "['$login_collection']" >/dev/null
windows_before=$(program_windows)
click_in Connection 16 436
wait_for "$patience" new_window_shown || { screenshot keyring-no-menu; fail "the + button opened no menu"; }
wait_settled "$(new_window)"
screenshot keyring-create-menu -crop 800x600+240+100 +repage
xdotool key Down Down Down Down Down Down Return
wait_for "$patience" window_shown "New Connection" || { screenshot new-connection-missing; fail "the menu opened no editor"; }
wait_settled "$(window_named "New Connection")"
xdotool type --delay 20 account
xdotool key Tab
xdotool type --delay 20 '?sv=2022&sig=abc'
xdotool key Tab
xdotool type --delay 20 box
windows_before=$(program_windows)
click_done "New Connection"
wait_for "$patience" prompt_shown || fail "storing the new connection's secret asked the keyring for no unlock prompt"
wait_settled "$(prompt_window)"
click_prompt 136
wait_for "$patience" new_window_shown || fail "no alert followed the new connection's refused secret"
wait_windows_settled
close_new_alert
wait_settled "$(window_named "New Connection")"
screenshot keyring-new-connection-refused -crop 800x600+240+100 +repage
[ "$(names)" != "$names_before" ] || fail "the new connection was not in the list while its editor was open"
xdotool key Escape
wait_for "$patience" no_window_named "New Connection" || fail "Cancel did not close the new connection's editor"
# Removing the connection removes its keyring items too, which asks for the unlock.
wait_for "$patience" prompt_shown || fail "removing the new connection asked the keyring for no unlock prompt"
wait_settled "$(prompt_window)"
unlock_in_prompt
wait_for "$patience" names_are "$names_before" || fail "Cancel left a connection behind: $(names)"

stop_program
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; program log:"; cat "$log"; exit 1; }
echo "keyring end-to-end: all checks passed"
