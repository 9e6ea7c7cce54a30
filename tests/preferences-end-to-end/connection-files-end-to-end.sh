#!/usr/bin/env bash
# The real program's connection files under Xvfb with trayer as the tray host, through the Connection pane's buttons
# and Qt's file dialog:
#  - the connection exported under a name of 255 bytes, the longest a folder takes, is written there and decrypts
#    with the passphrase;
#  - a crafted connection file of 240 KB, a connection whose archive holds one long string 40000 times (3.2 billion
#    characters once stored, which ended the program), is refused before it is used, the program's peak resident
#    memory staying far below that;
#  - a connection file of 255 KB, just under the import's limit, whose archive holds 130,000 small values (reading it
#    held the program for many seconds), is read whole and refused for its name that is no text.
# Screenshots go to OUTPUT. Needs the SSH peer and the Secret Service of ./test.sh; exit 77 (skipped) without them or
# without Xvfb, trayer, xdotool, ImageMagick or python3.
#   connection-files-end-to-end.sh FERRYWING SSH_SETTINGS_TOOL OUTPUT
set -euo pipefail
program=$1
ssh_tool=$2
output=$3
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools Xvfb trayer xdotool import convert python3 dbus-daemon openssl
require_ssh_peer
start_run connection-files
mkdir -p "$output"
start_display_and_home 1280x800
log="$work/ferrywing.log"
passphrase="correct horse"
reference() { python3 "$source_dir/tests/support/plist_reference.py" "$@"; }

screenshot() {
  import -window root "$output/$1.png"
  echo "screenshot: $output/$1.png"
}

# Clicks at a place of the window with the title given, relative to its top left corner.
click_in() {
  local x y
  read -r x y _ < <(window_geometry "$1")
  xdotool mousemove $((x + $2)) $((y + $3)) click 1
}

# The desktop's file manager, which the export asks to show the file: not part of this run.
mkdir -p "$work/bin"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"

connect_to_ssh_peer "$ssh_tool" connection-files >/dev/null
PATH="$work/bin:$PATH" start_launched "$program"
wait_for "$patience" has_icon || { cat "$log"; echo "the tray icon did not appear"; exit 1; }
open_tray_menu
xdotool key Up Up Up Return
wait_for "$patience" window_geometry Preferences || { cat "$log"; echo "the preferences did not open"; exit 1; }
wait_settled "$(window_named Preferences)"
click_in Preferences 114 28
wait_for "$patience" window_geometry Connection || { cat "$log"; echo "the toolbar did not show the connections"; exit 1; }
wait_settled "$(window_named Connection)"

# A window with the title given other than the one given, once shown.
other_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -vx "$2" | head -n 1; }
# Types into the window with the title given that follows the one given (its id printed), and presses Return, or
# clicks at the place given ("X Y") relative to the window.
type_into_next() {
  local window x y
  wait_for "$patience" other_window "$1" "$2" || { screenshot "no-window-$1"; return 1; }
  window=$(other_window "$1" "$2")
  wait_settled "$window" || true
  timeout "$patience" xdotool windowfocus --sync "$window" || true
  xdotool key ctrl+a
  xdotool type --delay 5 "$3"
  if [ -n "${4:-}" ]; then
    read -r x y < <(position_of "$window") || return 1
    xdotool mousemove $((x + ${4% *})) $((y + ${4#* })) click 1
  else
    xdotool key Return
  fi
  echo "$window"
}
# A window of the program that was not there before.
new_window() { program_windows | grep -vxF -- "$before" | head -n 1; }

# The export, under the longest name a folder takes.
mkdir "$work/exports"
exported="$work/exports/$(printf 'n%.0s' {1..235}).ferrywingconnection"
click_in Connection 78 83
click_in Connection 396 436
panel=$(type_into_next "Export Connection" none "$passphrase" "262 84") || fail "no passphrase panel for the export"
before=$(program_windows)
dialog=$(type_into_next "Export Connection" "$panel" "$exported") || fail "no file dialog for the export"
# The file dialog, which may open before or after the windows above were listed, closes on its own.
before+=$'\n'$dialog
wait_for "$patience" test -s "$exported" || { screenshot export-failed; fail "the export was not written"; }
# The alert that says where the file went.
alert_shown() { alert=$(new_window) && [ -n "$alert" ]; }
if wait_for "$patience" alert_shown; then
  wait_settled "$alert"
  xdotool key Return
  wait_for "$patience" program_window_gone "$alert" || fail "the export's alert stays open"
else
  echo "note: no alert was seen after the export"
fi
if [ -s "$exported" ]; then
  python3 - "$source_dir/tests/support" "$exported" "$passphrase" "$upload_folder" <<'PY' || fail "the export does not decrypt to the connection"
import sys
sys.path.insert(0, sys.argv[1])
import plist_reference
archive = plist_reference.decrypt_connection(open(sys.argv[2], 'rb').read(), sys.argv[3])
assert sys.argv[4] in str(plist_reference.unarchive(archive)), 'the upload folder is not in the export'
PY
fi

# The import of a crafted file.
crafted="$work/crafted.ferrywingconnection"
reference write-connection "$crafted" 'shared_text(40000, 80000, version=2)' "$passphrase"
click_in Connection 314 436
dialog=$(type_into_next "Import Connection" none "$crafted") || fail "no file dialog for the import"
before=$(program_windows)
type_into_next "Import Connection" "$dialog" "$passphrase" "262 71" >/dev/null || fail "no passphrase panel for the import"
wait_for "$patience" grep -q "Exception: the archive uses shared strings and data beyond" "$log" ||
  fail "the crafted connection file was not refused"
wait_for "$patience" new_window && wait_settled "$(new_window)" && screenshot import-refused
peak=$(awk '/^VmHWM/ { print int($2 / 1024) }' "/proc/$app_pid/status" 2>/dev/null || echo ended)
echo "import of the crafted file: peak resident memory $peak MB"
if [ "$peak" = ended ] || [ "$peak" -ge 1024 ]; then fail "the program's resident memory reached $peak MB"; fi

# The import of a file of many small values.
alert=$(new_window)
if [ -n "$alert" ]; then
  xdotool key Return
  wait_for "$patience" program_window_gone "$alert" || fail "the refusal's alert stays open"
fi
small="$work/small-values.ferrywingconnection"
reference write-connection "$small" 'shared_text(130000, 1, version=2, name=5)' "$passphrase"
click_in Connection 314 436
dialog=$(type_into_next "Import Connection" none "$small") || fail "no file dialog for the second import"
before=$(program_windows)
type_into_next "Import Connection" "$dialog" "$passphrase" "262 71" >/dev/null ||
  fail "no passphrase panel for the second import"
wait_for "$patience" grep -q 'Exception: The field "name" holds' "$log" ||
  fail "the connection file of 130,000 small values was not read"
wait_for "$patience" new_window && wait_settled "$(new_window)" && screenshot import-small-values-refused

stop_program
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; end of the program log:"; tail -n 40 "$log"; exit 1; }
echo "connection files end-to-end: exported under a 255-byte name, the crafted files refused"
