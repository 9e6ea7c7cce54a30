#!/usr/bin/env bash
# The real program under Xvfb with trayer as the tray host, with an uploaded picture in its history:
#  - a click on a popover row's thumbnail opens the link once;
#  - the popover opened again later tells the upload's time as of then, in the row it kept;
#  - the pointer resting on a history row's thumbnail shows the larger preview, and leaving it closes the preview;
#  - Escape closes the note composer;
#  - recording the keys of another command's shortcut in the General pane is refused with a warning.
# Links go to a stand-in for xdg-open that writes them down. Screenshots go to OUTPUT. Needs the SSH peer and the
# Secret Service of ./test.sh; exit 77 (skipped) without them or without Xvfb, trayer, xdotool or ImageMagick.
#   rows-end-to-end.sh FERRYWING SETTINGS_TOOL SHORTCUT_TOOL OUTPUT
set -euo pipefail
program=$1
settings_tool=$2
shortcut_tool=$3
output=$4

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools Xvfb trayer xdotool import convert sqlite3
require_ssh_peer
start_run rows
mkdir -p "$output"
start_display_and_home 1280x800
log="$work/ferrywing.log"
app_pid=
connect_to_ssh_peer "$settings_tool" rows
settings="$XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist"
"$shortcut_tool" "$settings" captureScreenShortcut "Ctrl+Alt+S"

opened="$work/opened"
mkdir -p "$work/bin"
cat >"$work/bin/xdg-open" <<OPENER
#!/bin/sh
printf '%s\n' "\$*" >>"$opened"
OPENER
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

screenshot() {
  import -window root "$output/$1.png"
  echo "screenshot: $output/$1.png"
}

# The program's visible windows, one "ID X Y WIDTH HEIGHT" a line, the tray icon left out.
visible_windows() {
  local window
  for window in $(find_windows --onlyvisible --classname '^ferrywing$'); do
    eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(X|Y|WIDTH|HEIGHT)=' | tr 'A-Z' 'a-z')"
    [ "$width" -ge 100 ] && echo "$window $x $y $width $height"
  done
  return 0
}

opened_count() { [ -e "$opened" ] && wc -l <"$opened" || echo 0; }

start_launched "$program"
wait_for "$patience" has_icon || fail "no tray icon"
read -r icon_x icon_y < <(position_of "$(icon_windows | head -n 1)")

# A picture, so that the row has a thumbnail and a medium preview.
convert -size 320x200 xc:'#2878c8' "$work/Picture.png"
timeout "$patience" "$program" "$work/Picture.png"
wait_for "$patience" bash -c "[ -n \"\$(sqlite3 '$XDG_DATA_HOME/Ferrywing/History.sqlite' 'SELECT 1 FROM Upload' 2>/dev/null)\" ]" ||
  { cat "$log"; echo "the picture was not uploaded"; exit 1; }
wait_for "$patience" bash -c "ls '$XDG_DATA_HOME'/Ferrywing/*-medium.png" || fail "no medium thumbnail was written"

# The popover, and a click on the thumbnail of its first row. Escape then closes the popover: once it is gone,
# the press and the release have both been handled and every opener they started has run.
open_popover() {
  : >"$work/popover-before"
  xdotool mousemove $((icon_x + 11)) $((icon_y + 11)) click 1
  wait_for "$patience" bash -c "[ \$(grep -c 'Popover at' '$log') -ge $1 ]" || fail "a click on the icon opened no popover"
  wait_for 10 program_window_shown || echo "note: the popover is not on the screen"
  popover=$(visible_windows | head -n 1)
  read -r popover_id popover_x popover_y popover_width popover_height <<<"$popover"
}
open_popover 1
first_opened=$(date +%s)
# The first row lies under the header (the top bar of 44 px); its thumbnail at its left, its texts beside it.
wait_settled "$popover_id"
screenshot popover-with-picture
first_row_texts() { window_look "$popover_id" "240x50+60+48"; }
texts_at_first_opening=$(first_row_texts)
xdotool mousemove $((popover_x + 34)) $((popover_y + 44 + 29)) click 1
wait_for "$patience" bash -c "[ \$(wc -l <'$opened' 2>/dev/null || echo 0) -ge 1 ]" || fail "a click on the thumbnail opened nothing"
xdotool key Escape
wait_for "$patience" program_window_gone "$popover_id" ||
  fail "Escape did not close the popover"
# The pattern's brackets keep this very command from matching itself.
wait_for "$patience" bash -c "! pgrep -f '$work/bin/[x]dg-open'" || fail "the openers did not end"
[ "$(opened_count)" -eq 1 ] || fail "one click on the thumbnail opened the link $(opened_count) times: $(tr '\n' ' ' <"$opened")"
grep -q '^https://files.example/rows/' "$opened" || fail "the thumbnail opened $(cat "$opened")"

# The history window from the popover's menu (its fifth entry from the bottom), and the pointer resting on the
# first row's thumbnail.
# Six seconds on, "Just now" is over: the upload's time at the next opening reads otherwise.
clock_reached() { [ "$(date +%s)" -ge "$1" ]; }
wait_for 30 clock_reached $((first_opened + 6))
open_popover 2
wait_settled "$popover_id"
screenshot popover-opened-again
[ "$(first_row_texts)" != "$texts_at_first_opening" ] ||
  fail "the popover opened again tells the upload's time as at its first opening"
open_menu_at $((popover_x + popover_width - 22)) $((popover_y + 22)) 1 "the popover's menu button"
xdotool key Up Up Up Up Up Return
wait_for "$patience" window_shown "Upload History" || fail "the history window did not open"
history=$(window_named "Upload History")
eval "$(xdotool getwindowgeometry --shell "$history" | grep -E '^(X|Y|WIDTH|HEIGHT)=' | tr 'A-Z' 'a-z')"
read -r history_x history_y <<<"$x $y"
visible_windows >"$work/before-hover"
# Under the search field (about 40 px high), the first row's thumbnail: 10 px in, 56 px rows.
xdotool mousemove $((history_x + 30)) $((history_y + 45 + 28))
new_window() { visible_windows | grep -v -F -f <(cut -d' ' -f1 "$work/before-hover") | head -n 1; }
has_new_window() { [ -n "$(new_window)" ]; }
no_new_window() { [ -z "$(new_window)" ]; }
wait_for "$patience" has_new_window || fail "the pointer on a history row's thumbnail showed no preview"
echo "preview: $(new_window)"
wait_settled "$(new_window | cut -d' ' -f1)"
screenshot history-preview
xdotool mousemove $((history_x + 300)) $((history_y + 45 + 28))
wait_for "$patience" no_new_window ||
  fail "the preview stayed after the pointer left the thumbnail"
screenshot history-window

# The note composer, opened by its command, and Escape.
timeout "$patience" "$program" --command composeNoteShortcut
wait_for "$patience" window_shown "Compose Note" || fail "the note composer did not open"
wait_settled "$(window_named "Compose Note")"
screenshot compose-note
xdotool key Escape
wait_for "$patience" no_window_named "Compose Note" ||
  fail "Escape did not close the note composer"

# The Preferences window from the tray menu (third entry from the bottom) opens on the General pane; its first
# shortcut field, "Upload from clipboard", takes the keys of "Capture Screen Shot".
open_tray_menu
xdotool key Up Up Up Return
wait_for "$patience" window_shown "Preferences" || fail "the Preferences window did not open"
preferences=$(window_named "Preferences")
read -r preferences_x preferences_y < <(position_of "$preferences")
wait_settled "$preferences"
screenshot preferences-general
visible_windows >"$work/before-hover"
xdotool mousemove $((preferences_x + 311)) $((preferences_y + 271)) click 1
xdotool key ctrl+alt+s
wait_for "$patience" has_new_window || fail "recording keys another command holds showed no warning"
screenshot shortcut-in-use
python3 -c 'import plistlib, sys; sys.exit("pasteboardUploadShortcut" in plistlib.load(open(sys.argv[1], "rb")))' \
  "$settings" || fail "the keys another command holds were stored for Upload from Clipboard"

stop_program
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; program log:"; cat "$log"; exit 1; }
echo "rows end-to-end: all checks passed"
