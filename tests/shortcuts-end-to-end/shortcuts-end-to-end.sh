#!/usr/bin/env bash
# The real program under Xvfb, its shortcuts pressed through xdotool while another program stores them:
#  - "pasteboardUploadShortcut" stored as Alt+Shift+U while the program runs: a press uploads the clipboard text
#    over SSH, without a restart;
#  - "captureScreenShortcut": a press logs "capturing screen..." and uploads a screenshot;
#  - after the shortcut was stored again twice, one press uploads once;
#  - another command's shortcut stored on the same keys and cleared again leaves the keys to the first;
#  - `ferrywing --command NAME` runs the command in the running program, and an unknown name is refused.
# Needs the SSH peer and the Secret Service of ./test.sh (FW_TEST_SSH_*, FW_TEST_SECRET_SERVICE); exit 77 (skipped)
# without them or without Xvfb, xdotool, xclip or sqlite3.
#   shortcuts-end-to-end.sh FERRYWING CONNECTION_TOOL SHORTCUT_TOOL OUTPUT
set -euo pipefail
program=$1
connection_tool=$2
shortcut_tool=$3
output=$4

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools Xvfb xdotool xclip sqlite3
require_ssh_peer
start_run shortcuts
mkdir -p "$output"
start_xvfb 1024x768x24
use_private_home
settings="$XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist"
log="$work/ferrywing.log"
connect_to_ssh_peer "$connection_tool" shortcuts

uploads() {
  sqlite3 "$XDG_DATA_HOME/Ferrywing/History.sqlite" "SELECT COUNT(*) FROM Upload" 2>/dev/null || echo 0
}

files_holding() {
  grep -rl --fixed-strings "$1" "$upload_folder" 2>/dev/null | wc -l
}

# For wait_for, which runs a command again on each try.
holding() {
  [ "$(files_holding "$1")" -ge 1 ]
}

uploads_are() {
  [ "$(uploads)" -eq "$1" ]
}

clipboard_uploads_asked() {
  grep -c 'uploading clipboard content\.\.\.' "$log" || true
}

screenshot_on_server() {
  find "$upload_folder" -type f \( -name '*.png' -o -name '*.jpg' \) | head -n 1
}

screenshot_uploaded() {
  [ -n "$(screenshot_on_server)" ]
}

# Stores the shortcut, then waits until the program has followed it (taken the keys, or found them held).
store_shortcut() {
  local followed
  followed=$(grep -c "Shortcut of $1: " "$log" || true)
  "$shortcut_tool" "$settings" "$1" "$2"
  wait_for "$patience" bash -c "[ \$(grep -c 'Shortcut of $1: ' '$log') -gt $followed ]" ||
    echo "note: the program did not follow the shortcut $2 of $1"
}

start_launched "$program"

# xclip serves the clipboard from a process of its own: the text is there once a reader gets it back.
set_clipboard() {
  printf '%s' "$1" | xclip -selection clipboard
  wait_for "$patience" bash -c "[ \"\$(xclip -o -selection clipboard 2>/dev/null)\" = \"\$0\" ]" "$1" ||
    fail "the clipboard did not take \"$1\""
}


# The clipboard, uploaded by a shortcut stored while the program runs.
text="Shortcut text $RANDOM$RANDOM"
set_clipboard "$text"
store_shortcut pasteboardUploadShortcut "Alt+Shift+U"
xdotool key alt+shift+u
wait_for "$patience" holding "$text" || fail "Alt+Shift+U did not upload the clipboard text"
wait_for "$patience" uploads_are 1 || fail "the history holds $(uploads) uploads instead of 1"

# Stored again twice (another shortcut, then this one): a press still uploads once.
store_shortcut pasteboardUploadShortcut "Ctrl+Alt+V"
store_shortcut pasteboardUploadShortcut "Alt+Shift+U"
second="Second text $RANDOM$RANDOM"
set_clipboard "$second"
asked=$(clipboard_uploads_asked)
xdotool key alt+shift+u
wait_for "$patience" holding "$second" || fail "the shortcut stored again did not upload"

# The screen, captured and uploaded. Its press comes after the one above, whose second upload, if any, would have been
# asked for before it and, being smaller, would have reached the server before it.
store_shortcut captureScreenShortcut "Ctrl+Alt+S"
xdotool key ctrl+alt+s
wait_for "$patience" grep -q 'capturing screen\.\.\.' "$log" || fail "Ctrl+Alt+S did not log \"capturing screen...\""
[ "$(clipboard_uploads_asked)" -eq $((asked + 1)) ] ||
  fail "one press asked for $(($(clipboard_uploads_asked) - asked)) clipboard uploads"
wait_for 30 screenshot_uploaded || true
wait_for "$patience" uploads_are 3 || fail "the history holds $(uploads) uploads instead of 3"
[ "$(files_holding "$second")" -eq 1 ] || fail "one press uploaded $(files_holding "$second") times"
screenshot=$(screenshot_on_server)
if [ -n "$screenshot" ]; then
  cp "$screenshot" "$output/shortcut-screenshot.${screenshot##*.}"
  echo "screenshot: $output/shortcut-screenshot.${screenshot##*.}"
else
  fail "no screenshot file reached the server"
fi

# Another command stored on the same keys (as before the recorders refused that), then cleared: the keys still
# upload the clipboard.
store_shortcut composeNoteShortcut "Alt+Shift+U"
store_shortcut composeNoteShortcut ""
fourth="Kept keys $RANDOM$RANDOM"
set_clipboard "$fourth"
xdotool key alt+shift+u
wait_for "$patience" holding "$fourth" || fail "clearing another command's equal shortcut freed Alt+Shift+U"

# The same commands from a second start: handed over to the running program, or refused with their list.
third="Command text $RANDOM$RANDOM"
set_clipboard "$third"
"$program" --command pasteboardUploadShortcut || fail "ferrywing --command pasteboardUploadShortcut failed"
wait_for "$patience" holding "$third" || fail "--command pasteboardUploadShortcut did not upload the clipboard text"
if refusal=$("$program" --command noSuchShortcut 2>&1); then
  fail "an unknown command was taken"
elif [[ "$refusal" != *'Unknown command "noSuchShortcut". The commands are: pasteboardUploadShortcut, '* ]]; then
  fail "an unknown command was refused with: $refusal"
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; program log:"; cat "$log"; exit 1; }
echo "shortcuts end-to-end: all checks passed"
