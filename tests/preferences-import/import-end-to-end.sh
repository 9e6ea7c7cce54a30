#!/usr/bin/env bash
# The real program under Xvfb with trayer as the tray host, Ferrywing 3 preferences in the copied Mac Library of
# its home: the popover offers the import, its button imports the settings and shows the success alert, and the
# popover then shows the empty state. Then, a crafted file of more small values than the import reads lies at that
# place (reading it took hours): it is not read and the open panel comes; the file chosen there, of 127,000 small
# values (255 KB, under the import's limit), is imported. Screenshots go to OUTPUT. Exit 77 (skipped) without Xvfb,
# trayer, xdotool, ImageMagick or python3.
#   import-end-to-end.sh FERRYWING OUTPUT
set -euo pipefail
program=$1
output=$2

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools Xvfb trayer xdotool import convert python3 dbus-daemon
start_run import
mkdir -p "$output"

start_display_and_home 1280x800
use_private_session_bus
log="$work/ferrywing.log"
settings="$XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist"

# The welcome window of a first start is not part of this run.
mkdir -p "$(dirname "$settings")"
fresh_settings() {
  cat >"$settings" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>WelcomeFerrywing4Seen</key>
	<true/>
</dict>
</plist>
PLIST
  chmod 600 "$settings"
}
fresh_settings

# A setting, a run-time flag and a key of no setting, as Ferrywing 3 left them.
mkdir -p "$HOME/Library/Preferences"
cat >"$HOME/Library/Preferences/net.quorvo.Ferrywing.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>appendFilehash</key>
	<true/>
	<key>isUploading</key>
	<true/>
	<key>SUEnableAutomaticChecks</key>
	<false/>
</dict>
</plist>
PLIST

# The value of a key in the program's settings, as Python prints it.
setting() {
  python3 -c 'import plistlib, sys; print(plistlib.load(open(sys.argv[1], "rb")).get(sys.argv[2]))' "$settings" "$1"
}

screenshot() {
  import -window root "$output/$1.png"
  echo "screenshot: $output/$1.png"
}

# The popover's place and size from the program's log: left top width height.
popover_rect() {
  grep -o 'Popover at [0-9]*,[0-9]* [0-9]*x[0-9]*' "$log" | tail -n 1 | tr ',x' '  ' | cut -d' ' -f3-
}

# Starts the program, opens the popover from the tray icon and clicks the offer's button.
click_offer() {
  start_launched "$program"
  wait_for 20 has_icon || { cat "$log"; echo "the tray icon did not appear"; exit 1; }
  read -r x y < <(position_of "$(icon_windows | head -n 1)")
  xdotool mousemove $((x + 11)) $((y + 11)) click 1
  wait_for "$patience" grep -q 'Popover at' "$log" || fail "a click on the icon opened no popover"
  wait_for 10 program_window_shown || echo "note: the popover is not on the screen"
  wait_windows_settled
  screenshot "$1"
  # The offer's button sits in the middle of the list, below its two lines of text: 48 px below the popover's middle.
  read -r left top width height < <(popover_rect)
  xdotool mousemove $((left + width / 2)) $((top + height / 2 + 48)) click 1
}

click_offer import-offer
wait_for "$patience" grep -q 'Importing Ferrywing 3 preferences from ' "$log" || fail "the offer's button imported nothing"
wait_for 10 alert_shown || echo "note: no alert tells of the import"
wait_windows_settled
screenshot import-success
grep -q 'Preferences import skipped "isUploading": not a setting Ferrywing imports' "$log" ||
  fail "the run-time flag was not reported as skipped"
grep -q 'Preferences import skipped "SUEnableAutomaticChecks"' "$log" || fail "the unknown key was not reported"
[ "$(setting appendFilehash)" = True ] || fail "\"appendFilehash\" was not imported"
[ "$(setting isUploading)" != True ] || fail "the run-time flag \"isUploading\" was imported"
[ "$(setting Ferrywing3PreferencesImported)" = True ] || fail "the import was not marked as done"

# The alert's OK, then the popover again: the empty state.
alert=$(alert_windows | head -n 1)
xdotool key Return
wait_for 10 alert_gone "$alert" || echo "note: Return did not close the alert"
lines=$(wc -l <"$log")
xdotool mousemove $((x + 11)) $((y + 11)) click 1
wait_for 10 bash -c "tail -n +$((lines + 1)) '$log' | grep -q 'Popover at'" || echo "note: the popover did not open again"
wait_for 10 program_window_shown || echo "note: the popover is not on the screen"
wait_windows_settled
screenshot import-done

stop_program

# More small values than the import reads at the default place, 255 KB of them chosen in the panel.
crafted() {
  python3 -c 'import plistlib, sys
plistlib.dump({"appendFilehash": False, "k": [i % 1000 for i in range(int(sys.argv[2]))]}, open(sys.argv[1], "wb"),
              fmt=plistlib.FMT_BINARY)' "$@"
}
crafted "$HOME/Library/Preferences/net.quorvo.Ferrywing.plist" 2200000
mkdir "$work/chosen"
chosen="$work/chosen/net.quorvo.Ferrywing.plist"
crafted "$chosen" 127000
fresh_settings
click_offer crafted-offer
wait_for "$patience" grep -q 'Not importing .*: a preferences file holds no more than' "$log" ||
  fail "the oversized preferences file was read"
wait_for "$patience" window_shown "Import Ferrywing 3 Preferences" || fail "no open panel after the oversized file"
panel=$(window_named "Import Ferrywing 3 Preferences")
wait_settled "$panel" || true
screenshot crafted-panel
timeout "$patience" xdotool windowfocus --sync "$panel" || true
xdotool type --delay 5 "$chosen"
xdotool key Return
wait_for "$patience" grep -q "Importing Ferrywing 3 preferences from $chosen" "$log" ||
  fail "the crafted file of 127,000 values chosen in the panel was not imported"
wait_for 10 alert_shown || echo "note: no alert tells of the import"
wait_windows_settled
screenshot crafted-imported
[ "$(setting appendFilehash)" = False ] || fail "\"appendFilehash\" of the chosen file was not imported"

stop_program
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; program log:"; cat "$log"; exit 1; }
echo "preferences import end-to-end: all checks passed"
