#!/usr/bin/env bash
# The real program's preferences under Xvfb with trayer as the tray host, in a home of its own:
#  - with "Shorten links" on and neither the product's nor a custom shortener chosen, an upload's link is shortened
#    by the product's shortener (a stand-in on loopback that checks the request's signature), and the uploads pane
#    shows that shortener; a file without an extension is uploaded under its own name;
#  - a new SSH connection takes what is typed in its first field at once, keeps it across a look at the S3 tab, and
#    its test with a wrong password ends in a sheet that grows to show the whole failure; Return in a field saves
#    and closes the editor;
#  - a connection with a key file is exported and imported again with Return in the passphrase sheets: the export's
#    alert tells that the file holds the private key, and the imported connection signs in with the key it carried;
#  - the about pane's web-site and "Support" buttons open the same page.
# Screenshots go to OUTPUT (their paths are printed). Exit 77 (skipped) without Xvfb, trayer, xdotool, ImageMagick or
# xclip. The upload and the editor need the SSH peer and the Secret Service of ./test.sh (FW_TEST_SSH_*,
# FW_TEST_SECRET_SERVICE); without them the rest runs and the run ends as skipped (exit 77), or failed under
# ./test.sh.
#   preferences-end-to-end.sh FERRYWING SSH_SETTINGS_TOOL PREFS_SETTINGS_TOOL OUTPUT
set -euo pipefail
program=$1
ssh_tool=$2
prefs_tool=$3
output=$4

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools Xvfb trayer xdotool import convert xclip python3 dbus-daemon
start_run preferences
mkdir -p "$output"
start_display_and_home 1280x800
log="$work/ferrywing.log"
settings="$XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist"
website=https://ferrywing.quorvo.net

screenshot() {
  local file="$output/$1.png"
  shift
  import -window root "$work/screen.png"
  convert "$work/screen.png" "$@" "$file"
  echo "screenshot: $file"
}

# Once the window has painted and stopped changing.
window_screenshot() {
  local x y w h
  wait_settled "$(window_named "$2")"
  read -r x y w h < <(window_geometry "$2")
  screenshot "$1" -crop "${w}x${h}+${x}+${y}" +repage
}

# Clicks at a place of the window with the title given, relative to its top left corner, and waits until the
# window shows the change.
click_and_settle() {
  local window before
  window=$(window_named "$1")
  before=$(window_look "$window")
  click_in "$@"
  wait_changed "$window" "$before"
}

# Types the text into window $1 once it holds the keyboard focus: on a busy machine a new window shows a while before
# it has the focus, and what is typed before goes elsewhere.
#   type_into WINDOW TEXT
type_into() {
  holds_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
  wait_for "$patience" holds_focus "$1" ||
    fail "window $1 ($(xdotool getwindowname "$1" 2>/dev/null)) never held the keyboard focus"
  xdotool type --delay 20 "$2"
}

# The toolbar item of a pane, by its place in the toolbar of the 1280x800 screen's window; waits for its title.
show_pane() {
  click_in "$preferences_title" "$2" 28
  wait_for "$patience" window_geometry "$1" || fail "the toolbar did not show the pane \"$1\""
  preferences_title=$1
  wait_settled "$(window_named "$1")"
}

# The desktop's opener of web pages: it notes the address it was given.
mkdir -p "$work/bin"
cat >"$work/bin/xdg-open" <<OPENER
#!/bin/sh
printf '%s\n' "\$*" >>"$work/browser"
OPENER
chmod +x "$work/bin/xdg-open"
touch "$work/browser"
opened() { [ "$(wc -l <"$work/browser")" -ge "$1" ]; }

# The product's shortener: a link for a request signed with the key the program and the service share.
cat >"$work/shortener.py" <<'SHORTENER'
import hashlib, http.server, sys, urllib.parse
key_file, port_file, log = sys.argv[1], sys.argv[2], sys.argv[3]
class Shortener(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
        key = open(key_file).read().strip()
        signed = hashlib.md5((key + query["ts"][0]).encode()).hexdigest() == query["s"][0]
        with open(log, "a") as file:
            file.write(("request " if signed else "violation ") + query["url"][0] + "\n")
        body = b"https://fwy.test/e2e" if signed else b"forbidden"
        self.send_response(200 if signed else 403)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Shortener)
open(port_file, "w").write(str(server.server_port))
server.serve_forever()
SHORTENER

upload_folder=
if has_ssh_peer; then
  connect_to_ssh_peer "$ssh_tool" preferences
else
  part_without_peer "$ssh_peer_name" "the upload and the connection editor"
  use_private_session_bus
  mkdir -p "$XDG_CONFIG_HOME/Ferrywing"
fi
python3 "$work/shortener.py" "$work/key" "$work/port" "$work/shortener.log" &
background+=($!)
wait_for 10 test -s "$work/port" || { echo "the shortener did not start"; exit 1; }
"$prefs_tool" "$settings" shorten "http://127.0.0.1:$(cat "$work/port")" >"$work/key"
touch "$work/shortener.log"

PATH="$work/bin:$PATH" start_launched "$program"
wait_for 20 has_icon || { cat "$log"; echo "the tray icon did not appear"; exit 1; }

# An upload with shortening on and no shortener chosen: the product's short link reaches the clipboard.
if [ -n "$upload_folder" ]; then
  printf 'short link\n' >"$work/Short link.txt"
  timeout 10 "$program" "$work/Short link.txt"
  clipboard_is() { [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ]; }
  wait_for 60 clipboard_is https://fwy.test/e2e ||
    fail "the clipboard holds \"$(xclip -o -selection clipboard 2>/dev/null)\" instead of the short link"
  grep -q "^request https://files.example/preferences/Short-link.txt$" "$work/shortener.log" ||
    fail "the shortener was asked: $(cat "$work/shortener.log")"
  ! grep -q 'Google' "$log" || fail "the program still speaks of Google's shortener: $(grep Google "$log")"
  # A file without an extension keeps its name, without a dot.
  printf 'read me\n' >"$work/README"
  timeout 10 "$program" "$work/README"
  shortened_readme() { grep -q "^request https://files.example/preferences/README" "$work/shortener.log"; }
  wait_for 60 shortened_readme || fail "README was not shortened"
  grep -qx "request https://files.example/preferences/README" "$work/shortener.log" ||
    fail "README was uploaded as $(grep README "$work/shortener.log")"
  [ -f "$upload_folder/README" ] || fail "the server holds $(ls "$upload_folder" | tr '\n' ' ')"
fi

# The preferences from the tray menu (its third entry from the bottom).
has_icon || { cat "$log"; echo "the tray icon is gone"; exit 1; }
open_tray_menu
xdotool key Up Up Up Return
wait_for 30 window_geometry Preferences || { cat "$log"; echo "the preferences did not open"; exit 1; }
preferences_title=Preferences
window_screenshot preferences-general Preferences
show_pane Uploads 193
window_screenshot preferences-uploads-shortener Uploads

# A new SSH connection: typed into at once, a look at the S3 tab and back, then tested with a wrong password.
if [ -n "$upload_folder" ]; then
  show_pane Connection 114
  click_in Connection 560 94
  wait_for "$patience" window_geometry "New Connection" || fail "\"SCP / SFTP\" opened no editor"
  editor=$(window_named "New Connection")
  wait_settled "$editor"
  server="127.0.0.1:$FW_TEST_SSH_PORT"
  type_into "$editor" "$server"
  click_and_settle "New Connection" 224 78
  click_and_settle "New Connection" 135 78
  window_screenshot connection-editor-after-tab-switch "New Connection"
  for field in "145 $FW_TEST_SSH_USER" "173 wrong password" "257 $upload_folder" "285 https://files.example/e"; do
    click_in "New Connection" 313 "${field%% *}"
    xdotool type --delay 20 "${field#* }"
  done
  click_in "New Connection" 91 351
  if wait_for 20 window_geometry "Connection Test"; then
    read -r _ _ _ started < <(window_geometry "Connection Test")
    grown() { read -r _ _ _ now < <(window_geometry "Connection Test") && [ "$now" -gt "$started" ]; }
    wait_for 60 grown || fail "the test sheet did not grow to show the failure"
    window_screenshot connection-test-wrong-password "Connection Test"
  else
    fail "\"Test Connection\" opened no test sheet"
  fi
  # The test saved the form first: what was typed before the look at the S3 tab is stored, beside the peer's own
  # connection to the same server.
  [ "$("$prefs_tool" "$settings" field hostname | grep -cxF "$server")" -eq 2 ] ||
    fail "the stored servers are \"$("$prefs_tool" "$settings" field hostname | tr '\n' ' ')\", not $server twice"
  # On a busy machine the sheet may take the keyboard only after the first Escape.
  for attempt in 1 2; do
    xdotool key Escape
    wait_for 10 no_window_named "Connection Test" && break
    echo "note: Escape did not close \"Connection Test\" (attempt $attempt)"
  done
  # Return in a field saves and closes the editor, as its default button Done does.
  named="$FW_TEST_SSH_USER@$server"
  wait_for "$patience" window_shown "$named" || fail "the editor is not titled \"$named\" after the test"
  click_in "$named" 313 285
  xdotool key End type --delay 20 "/shared"
  xdotool key Return
  wait_for "$patience" no_window_named "$named" || fail "Return in the editor's URL field did not save and close it"
  "$prefs_tool" "$settings" field url | grep -qxF "https://files.example/e/shared" ||
    fail "the URLs stored are \"$("$prefs_tool" "$settings" field url | tr '\n' ' ')\", not the one typed"

  # The peer's connection, which signs in with a key file, exported and imported with Return in the passphrase.
  click_in "$preferences_title" 78 83
  click_in "$preferences_title" 396 436
  wait_for "$patience" window_shown "Export Connection" || fail "\"Export…\" opened no passphrase sheet"
  sheet=$(window_named "Export Connection")
  type_into "$sheet" "ferry passphrase"
  window_screenshot connection-export-passphrase "Export Connection"
  xdotool key Return
  other_export_window() { [ -n "$(window_named "Export Connection")" ] && [ "$(window_named "Export Connection")" != "$sheet" ]; }
  wait_for "$patience" other_export_window || fail "Return in the export's passphrase did not go on to the save dialog"
  wait_settled "$(window_named "Export Connection")"
  windows_before=$(program_windows)
  xdotool key Return
  exported() { find "$HOME" -name '*.ferrywingconnection' | grep -q .; }
  wait_for "$patience" exported || fail "the export wrote no file"
  export_file=$(find "$HOME" -name '*.ferrywingconnection' | head -n 1)
  # The file manager shows where it went; the about pane's pages are counted afresh below.
  wait_for "$patience" opened 1 || fail "the export's folder was not shown"
  : >"$work/browser"
  wait_for "$patience" new_window_shown || fail "no alert says the connection was exported"
  alert=$(new_window)
  wait_settled "$alert"
  screenshot connection-exported-private-key
  xdotool key Return
  wait_for "$patience" program_window_gone "$alert" || fail "the export's alert stays open"
  click_in "$preferences_title" 314 436
  wait_for "$patience" window_shown "Import Connection" || fail "\"Import…\" opened no file dialog"
  chooser=$(window_named "Import Connection")
  wait_settled "$chooser"
  type_into "$chooser" "$export_file"
  xdotool key Return
  other_import_window() { [ -n "$(window_named "Import Connection")" ] && [ "$(window_named "Import Connection")" != "$chooser" ]; }
  wait_for "$patience" other_import_window || fail "the import's file dialog led to no passphrase sheet"
  wait_settled "$(window_named "Import Connection")"
  type_into "$(window_named "Import Connection")" "ferry passphrase"
  windows_before=$(program_windows)
  xdotool key Return
  wait_for "$patience" grep -q "Attempting to import connection from $export_file" "$log" || fail "the import read no file"
  # The file's connection is this machine's own: the import asks before replacing it.
  wait_for "$patience" new_window_shown || fail "Return in the import's passphrase asked nothing"
  wait_settled "$(new_window)"
  xdotool key Return
  kept_key() { "$prefs_tool" "$settings" field privateKeyBookmark | grep -qxF "$XDG_DATA_HOME/Ferrywing/keys/$1"; }
  wait_for "$patience" kept_key "$(basename "$export_file" .ferrywingconnection)" ||
    fail "the imported connection signs in with \"$("$prefs_tool" "$settings" field privateKeyBookmark)\"," \
      "not the key the file carried"
fi

# The about pane: the web-site button, then "Support", open the same page.
show_pane About 541
window_screenshot preferences-about About
read -r _ _ _ h < <(window_geometry About)
click_in About 55 $((h - 21))
wait_for "$patience" opened 1 || fail "\"Go to Website\" opened nothing"
click_in About 147 $((h - 21))
wait_for "$patience" opened 2 || fail "\"Support\" opened nothing"
[ "$(sort -u "$work/browser")" = "$website" ] || fail "the about pane's buttons opened: $(tr '\n' ' ' <"$work/browser")"

stop_program
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; program log:"; cat "$log"; exit 1; }
end_skipped_parts
echo "preferences end-to-end: all checks passed"
