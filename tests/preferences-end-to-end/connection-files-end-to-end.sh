#!/usr/bin/env bash
# The real program's connection files under Xvfb with trayer as the tray host, through the Connection pane's buttons
# and Qt's file dialog, on three computers (homes of their own):
#  - the SSH peer's connection, whose key files were chosen, is exported under a name of 255 bytes, the longest a
#    folder takes: the file decrypts with the passphrase to the connection and the texts of both key files, and the
#    alert says that the file holds the private key;
#  - a crafted connection file of 240 KB, a connection whose archive holds one long string 40000 times (3.2 billion
#    characters once stored, which ended the program), is refused before it is used, the program's peak resident
#    memory staying far below that;
#  - a connection file of 255 KB, just under the import's limit, whose archive holds 130,000 small values (reading it
#    held the program for many seconds), is read whole and refused for its name that is no text;
#  - on a second computer the same connection signs in with a key typed into "Private key path": its file holds the
#    path and not the key, and the alert says so;
#  - on a fresh computer the first file is imported: the key is kept as a private file of the program's, and an
#    upload signs in with it; the second file then replaces the connection, and its upload fails naming the key file
#    that is missing there;
#  - with a FIFO under the typed key's path, the second file's import is refused, and an upload fails at once saying
#    why; the upload after it, the key back in place, signs in.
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

# The desktop's file manager, which the export asks to show the file: not part of this run.
mkdir -p "$work/bin"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"

# Starts the program in the current home and opens the preferences' Connection pane.
start_with_connections() {
  PATH="$work/bin:$PATH" start_launched "$program"
  wait_for "$patience" has_icon || { cat "$log"; echo "the tray icon did not appear"; exit 1; }
  open_tray_menu
  xdotool key Up Up Up Return
  wait_for "$patience" window_geometry Preferences || { cat "$log"; echo "the preferences did not open"; exit 1; }
  wait_settled "$(window_named Preferences)"
  click_in Preferences 114 28
  wait_for "$patience" window_geometry Connection ||
    { cat "$log"; echo "the toolbar did not show the connections"; exit 1; }
  wait_settled "$(window_named Connection)"
}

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
alert_shown() { alert=$(new_window) && [ -n "$alert" ]; }

# Exports the first connection of the list to path $1 and checks that the alert that follows, which the log tells
# too, says $3; a screenshot of it goes to OUTPUT as $2.
export_first_connection() {
  local panel dialog
  click_in Connection 78 83
  click_in Connection 396 436
  panel=$(type_into_next "Export Connection" none "$passphrase" "262 84") ||
    { fail "no passphrase panel for the export"; return 0; }
  windows_before=$(program_windows)
  dialog=$(type_into_next "Export Connection" "$panel" "$1") || { fail "no file dialog for the export"; return 0; }
  # The file dialog, which may open before or after the windows above were listed, closes on its own.
  windows_before+=$'\n'$dialog
  wait_for "$patience" test -s "$1" || { screenshot export-failed; fail "the export was not written"; return 0; }
  wait_for "$patience" alert_shown || { fail "no alert was seen after the export"; return 0; }
  wait_settled "$alert"
  screenshot "$2"
  grep -qF -- "$3" "$log" || fail "the export's alert does not say \"$3\": $(grep -A6 'has been exported' "$log")"
  xdotool key Return
  wait_for "$patience" program_window_gone "$alert" || fail "the export's alert stays open"
}

# Imports the file given through the Connection pane, the program's windows before it listed in windows_before.
import_file() {
  local dialog panel
  click_in Connection 314 436
  dialog=$(type_into_next "Import Connection" none "$1") || { fail "no file dialog for the import"; return 0; }
  windows_before=$(program_windows)
  panel=$(type_into_next "Import Connection" "$dialog" "$passphrase" "262 71") ||
    { fail "no passphrase panel for the import"; return 0; }
  # The panel may still be closing: it is not the window the import shows next.
  windows_before+=$'\n'$panel
}

# Checks the fields of connection file $1: NAME=TEXT holds that text, NAME@FILE the text of that file, -NAME is
# absent.
check_fields() {
  python3 - "$source_dir/tests/support" "$passphrase" "$@" <<'PY' || fail "the fields of $1 are not those expected"
import sys
sys.path.insert(0, sys.argv[1])
import plist_reference
passphrase, path, checks = sys.argv[2], sys.argv[3], sys.argv[4:]
fields = plist_reference.unarchive(plist_reference.decrypt_connection(open(path, 'rb').read(), passphrase))['root']
for check in checks:
    if check.startswith('-'):
        assert check[1:] not in fields, '"%s" is in the file: %r' % (check[1:], fields[check[1:]])
        continue
    name, separator, wanted = check.partition('=') if '=' in check else check.partition('@')
    if separator == '@':
        wanted = open(wanted, encoding='utf-8').read()
    assert fields.get(name) == wanted, '"%s" is %r where %r belongs' % (name, fields.get(name), wanted)
PY
}

# Hands a file to the running program as a user does, from the command line.
upload() { timeout "$patience" "$program" "$1"; }

connect_to_ssh_peer "$ssh_tool" connection-files >"$work/connection-key"
connection_key=$(cat "$work/connection-key")
start_with_connections

# The export, under the longest name a folder takes: the file holds the key files' texts, and the alert says so.
mkdir "$work/exports"
exported="$work/exports/$(printf 'n%.0s' {1..235}).ferrywingconnection"
export_first_connection "$exported" connection-exported-private-key \
  "The file holds the connection's private SSH key, protected only by the passphrase you just chose"
[ ! -s "$exported" ] || check_fields "$exported" "savePath=$upload_folder" "privateKey@$FW_TEST_SSH_KEY" \
  "publicKey@$FW_TEST_SSH_KEY.pub" -keyPath

# The import of a crafted file.
crafted="$work/crafted.ferrywingconnection"
reference write-connection "$crafted" 'shared_text(40000, 80000, version=2)' "$passphrase"
import_file "$crafted"
wait_for "$patience" grep -q "Exception: the archive uses shared strings and data beyond" "$log" ||
  fail "the crafted connection file was not refused"
wait_for "$patience" new_window_shown && wait_settled "$(new_window)" && screenshot import-refused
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
import_file "$small"
wait_for "$patience" grep -q 'Exception: The field "name" holds' "$log" ||
  fail "the connection file of 130,000 small values was not read"
wait_for "$patience" new_window_shown && wait_settled "$(new_window)" && screenshot import-small-values-refused

stop_program

# A second computer, where the same connection signs in with a key typed into "Private key path".
use_private_home typed
# As the user types it: "~" is the home of the computer the connection is used on.
# shellcheck disable=SC2088
typed_key='~/.ssh/id_ed25519'
mkdir -p "$HOME/.ssh"
cp "$FW_TEST_SSH_KEY" "$HOME/.ssh/id_ed25519"
"$ssh_tool" "$XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist" "127.0.0.1:$FW_TEST_SSH_PORT" "$FW_TEST_SSH_USER" \
  "$upload_folder" "https://files.example/connection-files" "" "" "$typed_key" "$connection_key" >/dev/null
start_with_connections
typed="$work/exports/typed.ferrywingconnection"
export_first_connection "$typed" connection-exported-typed-key \
  "The file does not hold the private SSH key typed into \"Private key path\", only its path ($typed_key)"
[ ! -s "$typed" ] || check_fields "$typed" "keyPath=$typed_key" -privateKey -publicKey
stop_program

# A fresh computer: the program's first start, then the first file imported and used.
use_private_home fresh
start_with_connections
import_file "$exported"
kept="$XDG_DATA_HOME/Ferrywing/keys/$connection_key"
# The public key is written after the private one.
kept_both() { [ -s "$kept" ] && [ -s "$kept.pub" ]; }
wait_for "$patience" kept_both || fail "the import did not keep both key files"
if [ -s "$kept" ]; then
  cmp -s "$kept" "$FW_TEST_SSH_KEY" || fail "the kept private key differs from the exported one"
  cmp -s "$kept.pub" "$FW_TEST_SSH_KEY.pub" || fail "the kept public key differs from the exported one"
  [ "$(stat -c %a "$kept" "$kept.pub" "$(dirname "$kept")" | tr '\n' ' ')" = "600 600 700 " ] ||
    fail "the kept key files are open to others: $(stat -c '%a %n' "$kept" "$kept.pub" "$(dirname "$kept")")"
fi
head -c 4096 /dev/urandom >"$work/carried key.bin"
upload "$work/carried key.bin"
# The server holds a copy of file $1.
arrived() { find "$upload_folder" -type f -size "$(stat -c %s "$1")c" -exec cmp -s "$1" {} \; -print | grep -q .; }
wait_for "$patience" arrived "$work/carried key.bin" ||
  fail "the imported connection did not upload with the carried key: $(grep 'Upload failed' "$log")"

# The second file replaces the connection (the import asks first): its key is not on this computer, and the upload
# says which file is missing.
import_file "$typed"
if wait_for "$patience" alert_shown; then
  wait_settled "$alert"
  xdotool key Return
  wait_for "$patience" program_window_gone "$alert" || fail "the import's question stays open"
else
  fail "the import did not ask before replacing the connection"
fi
printf 'typed key\n' >"$work/typed key.txt"
windows_before=$(program_windows)
upload "$work/typed key.txt"
missing="Upload failed: Unable to access key pair. $HOME/.ssh/id_ed25519: No such file or directory"
wait_for "$patience" grep -q "Upload failed" "$log" || fail "the upload with the missing key did not fail"
grep -qF "$missing" "$log" || fail "the upload's failure does not name the missing key: $(grep 'Upload failed' "$log")"
wait_for "$patience" alert_shown && wait_settled "$alert" && screenshot imported-typed-key-missing
# Answers the alert shown, when there is one, with its default button.
close_alert() {
  [ -n "$alert" ] || return 0
  xdotool key Return
  wait_for "$patience" program_window_gone "$alert" || fail "the alert stays open"
}
close_alert

# The typed key's path now leads to a FIFO that nothing writes into: the import of the file naming it is refused at
# once, and an upload with it fails at once saying so, holding nothing up: once the key is back, the next upload signs
# in.
mkdir -p "$HOME/.ssh"
mkfifo "$HOME/.ssh/id_ed25519"
windows_before=$(program_windows)
import_file "$typed"
refused='Exception: The field "keyPath" names ~/.ssh/id_ed25519, which is a FIFO, not a regular file.'
wait_for "$patience" grep -qF "$refused" "$log" ||
  fail "the import of a key path leading to a FIFO was not refused: $(grep 'Exception' "$log" | tail -n 1)"
wait_for "$patience" alert_shown && wait_settled "$alert" && screenshot import-key-path-fifo-refused
close_alert
windows_before=$(program_windows)
upload "$work/typed key.txt"
fifo="Upload failed: Unable to access key pair. $HOME/.ssh/id_ed25519: file to open is a FIFO, not a regular file"
wait_for "$patience" grep -qF "$fifo" "$log" ||
  fail "the upload with a FIFO as its key did not fail saying so: $(grep 'Upload failed' "$log" | tail -n 1)"
wait_for "$patience" alert_shown && wait_settled "$alert" && screenshot upload-key-path-fifo
close_alert
rm "$HOME/.ssh/id_ed25519"
cp "$FW_TEST_SSH_KEY" "$HOME/.ssh/id_ed25519"
head -c 4096 /dev/urandom >"$work/after the FIFO.bin"
upload "$work/after the FIFO.bin"
wait_for "$patience" arrived "$work/after the FIFO.bin" ||
  fail "the upload after the FIFO did not arrive: $(grep 'Upload failed' "$log" | tail -n 1)"
stop_program

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; end of the program log:"; tail -n 40 "$log"; exit 1; }
echo "connection files end-to-end: exported under a 255-byte name with the key told, the crafted files refused," \
  "the carried key used after an import, a typed key's absence named and a FIFO as the key refused"
