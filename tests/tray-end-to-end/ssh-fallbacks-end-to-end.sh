#!/usr/bin/env bash
# The real program under Xvfb with trayer as the tray host, uploading to the servers the SSH fallbacks serve:
#  - without SFTP, under each login shell (bash, dash, zsh, fish, tcsh): a name full of what shells read runs nothing
#    and arrives as it is, and a name no shell can take literally (a backslash) fails with the reason and runs
#    nothing;
#  - without SFTP, a folder, a link to a folder or a dead link under the name: the upload fails with the reason and
#    leaves nothing inside the folder;
#  - an SFTP version 3 server without posix-rename that refuses, or cuts the connection at, the rename that would put
#    the new file in place: the name keeps the earlier file, whole, and no temporary file is left;
#  - the same server cutting the connection once it has done that rename, before its answer arrives: the upload
#    succeeds with its link, the name holds the new file, and neither the earlier nor the temporary file is left;
#  - the same server cutting the connection once it has set the earlier file aside, before its answer arrives, and
#    failing the session that would tidy up: the alert says where each version is kept, and the next upload, once the
#    server works again, puts the earlier file back under its name if that is still free, else leaves it where told;
#  - a folder under the name on that server and on one with posix-rename: the upload fails saying so.
# Exit 77 (skipped) without Xvfb, trayer, xdotool, xclip, python3, the shells or the SSH peer and Secret Service of
# ./test.sh.
#   ssh-fallbacks-end-to-end.sh FERRYWING SETTINGS_TOOL
set -euo pipefail
program=$1
settings_tool=$2

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

shells=(bash dash zsh fish tcsh)
require_tools Xvfb trayer xdotool xclip sqlite3 python3 "${shells[@]}"
require_ssh_peer
start_run ssh-fallbacks
start_display_and_home 1280x800
log="$work/ferrywing.log"
history="$XDG_DATA_HOME/Ferrywing/History.sqlite"
peer_conf="$(dirname "$FW_TEST_SSH_HOME")/all.conf"
# What the servers of this run read as the user: which shell runs commands, and how the relay treats a rename.
server_files="$FW_TEST_SSH_HOME/ssh-fallbacks-$(basename "$work")-server"
leftovers+=("$server_files")
mkdir -p "$server_files"
copy_sftp_relay sftp-v3-relay.py "$server_files"

# An sshd of this run, set up as the peer's server that offers every method but with the SFTP line and the extra
# lines given ($2), on a free port (in $1_port).
start_own_sshd() {
  local name=$1 extra=$2 attempt port
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    port=$((20000 + (RANDOM * 32768 + RANDOM + attempt) % 30000))
    { sed -e "s/^Port .*/Port $port/" -e '/^Subsystem /d' "$peer_conf"; echo "$extra"; } >"$work/$name.conf"
    /usr/sbin/sshd -D -f "$work/$name.conf" -E "$work/$name.log" </dev/null >/dev/null 2>&1 &
    background+=($!)
    if wait_for 30 bash -c "exec 3<>/dev/tcp/127.0.0.1/$port"; then
      printf -v "${name}_port" %s "$port"
      return 0
    fi
  done
  echo "could not start sshd $name: $(cat "$work/$name.log")"
  exit 1
}

rows() { sqlite3 "file:$history?mode=ro" 'SELECT count(*) FROM Upload' 2>/dev/null || echo 0; }
failed_uploads() { grep -c 'Upload failed: ' "$log" || true; }
more_ends_than() { [ $(($(rows) + $(failed_uploads))) -gt "$1" ]; }
temporary_files() { find "$upload_folder" -name '.ferrywing-*' | sed 's|.*/||'; }
# A command run from a name touches PWNED in the peer's home, which other suites share: their folders may vanish
# while this looks through it, and a folder gone is no place a command left a file in.
pwned_files() { find "$FW_TEST_SSH_HOME" -name PWNED 2>/dev/null || true; }
commands_ran() { [ -n "$(pwned_files)" ]; }

# Hands file $1 to the program and waits until its upload ended; the answer is whether it succeeded.
upload() {
  local ends before
  ends=$(($(rows) + $(failed_uploads)))
  before=$(rows)
  timeout "$patience" "$program" "$1" || fail "the hand-over of $(basename "$1") did not return"
  wait_for "$patience" more_ends_than "$ends" || { fail "the upload of $(basename "$1") did not end"; return 1; }
  [ "$(rows)" -gt "$before" ]
}

# The program connected to port $1, uploading into a fresh folder named $2.
start_with_server() {
  [ -z "${app_pid:-}" ] || stop_program
  rm -rf "$home"
  use_private_home
  connect_to_ssh_peer "$settings_tool" "$2" "$1"
  start_launched "$program"
  wait_for "$patience" has_icon || { cat "$log"; echo "the tray icon did not appear"; exit 1; }
}

# --- Without SFTP, each login shell: the peer's user has /bin/sh, which hands each command to the shell named.
start_own_sshd scp "ForceCommand exec \"\$(cat $server_files/shell)\" -c \"\$SSH_ORIGINAL_COMMAND\""
start_with_server "$scp_port" scp
mkdir -p "$work/names"
harmless="$work/names/notes.\$(touch PWNED) \`touch PWNED\` ;&|<>*?[]{}~#%^\"'!é \$HOME"
# fish reads \' between single quotes as a quote.
hostile="$work/names/report.a\\'; touch PWNED; #"
for shell in "${shells[@]}"; do
  echo "$shell" >"$server_files/shell"
  echo "contents for $shell" >"$harmless"
  upload "$harmless" || fail "$shell: the name full of what shells read was not uploaded"
  [ "$(cat "$upload_folder/$(basename "$harmless")" 2>/dev/null)" = "contents for $shell" ] ||
    fail "$shell: the name did not arrive as it is"
  echo "anything" >"$hostile"
  ! upload "$hostile" || fail "$shell: a name with a backslash went through the shell"
  commands_ran && fail "$shell: a name ran a command on the server"
  pwned_files | xargs -r -d '\n' rm -f --
done
grep -q "Upload failed: .*report.a\\\\'; touch PWNED; #: over SCP the server's shell reads this name" "$log" ||
  fail "the refused name's upload does not say why"
[ -z "$(temporary_files)" ] || fail "temporary files are left: $(temporary_files)"

# A folder, a link to one and a dead link under the name.
echo bash >"$server_files/shell"
mkdir "$upload_folder/folder.txt" "$upload_folder/target"
ln -s target "$upload_folder/link.txt"
ln -s missing/file "$upload_folder/dead.txt"
chown -h "$FW_TEST_SSH_USER:" "$upload_folder"/*
for name in folder.txt link.txt dead.txt; do
  echo "$name" >"$work/names/$name"
  ! upload "$work/names/$name" || fail "$name: the upload onto a folder or link succeeded"
  grep -q "Upload failed: .*$name: " "$log" || fail "$name: the failure does not say why"
done
[ -z "$(find "$upload_folder/folder.txt" "$upload_folder/target" -mindepth 1)" ] || fail "a folder took the file in"
[ -z "$(temporary_files)" ] || fail "temporary files are left: $(temporary_files)"

# --- An SFTP version 3 server that refuses, or cuts the connection at, the rename that puts the new file in place.
start_own_sshd sftp "Subsystem sftp /usr/bin/python3 $server_files/sftp-v3-relay.py $server_files/rename"
start_with_server "$sftp_port" sftp
for how in refuse cut; do
  echo "$how" >"$server_files/rename"
  echo "earlier $how" >"$upload_folder/kept-$how.txt"
  chown "$FW_TEST_SSH_USER:" "$upload_folder/kept-$how.txt"
  echo "later $how" >"$work/names/kept-$how.txt"
  ! upload "$work/names/kept-$how.txt" || fail "$how: the refused rename was taken for a success"
  [ "$(cat "$upload_folder/kept-$how.txt" 2>/dev/null)" = "earlier $how" ] ||
    fail "$how: the name lost the earlier file (the server holds: $(ls -A "$upload_folder"))"
  # Removed before the upload ends, over another session where the connection was cut.
  [ -z "$(temporary_files)" ] || fail "$how: temporary files are left: $(temporary_files)"
done

# --- The same server doing the rename and cutting the connection before its answer: onto an earlier file (moved aside
# first) and onto a free name.
clipboard_holds() { [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ]; }
echo lose >"$server_files/rename"
echo "earlier" >"$upload_folder/replaced.txt"
chown "$FW_TEST_SSH_USER:" "$upload_folder/replaced.txt"
for name in replaced.txt new.txt; do
  echo "later $name, longer than the earlier file" >"$work/names/$name"
  upload "$work/names/$name" || fail "$name: the upload whose rename was done is told as failed"
  cmp -s "$work/names/$name" "$upload_folder/$name" || fail "$name: the name does not hold the new file"
  wait_for "$patience" clipboard_holds "https://files.example/sftp/$name" ||
    fail "$name: the link is not on the clipboard: $(xclip -o -selection clipboard 2>/dev/null || true)"
done
[ -z "$(temporary_files)" ] || fail "the done rename left temporary files: $(temporary_files)"

# --- The same server cutting the connection once it has set the earlier file aside, before its answer arrives, then
# failing every session (the relay writes "down" in place of "lose-aside") until it works again; meanwhile the name
# stays free or another file takes it.
last_failure() { grep 'Upload failed: ' "$log" | tail -n 1; }
# Where the last failure's alert says that the version $1 ("earlier file", "new one") is kept.
kept_as() {
  last_failure | grep -F "In the folder $upload_folder on the server" | grep -o "the $1 as \.ferrywing-[^ ]*\.part" |
    sed "s|.* as |$upload_folder/|" || true
}
for meanwhile in free taken; do
  name=set-aside-$meanwhile.txt
  echo "earlier $meanwhile" >"$upload_folder/$name"
  echo "later $meanwhile, the new version" >"$work/names/$name"
  echo lose-aside >"$server_files/rename"
  chown "$FW_TEST_SSH_USER:" "$upload_folder/$name" "$server_files/rename"
  ! upload "$work/names/$name" || fail "$name: the cut replace was told as a success"
  [ "$(cat "$server_files/rename")" = down ] || fail "$name: the relay did not cut the set-aside's answer"
  last_failure | grep -qF "The upload failed while the new file was taking the place" ||
    fail "$name: the alert does not tell the cut replace: $(last_failure)"
  earlier_at=$(kept_as "earlier file")
  new_at=$(kept_as "new one")
  [ "$(cat "$earlier_at" 2>/dev/null)" = "earlier $meanwhile" ] ||
    fail "$name: the alert does not say where the earlier file is: $(last_failure)"
  cmp -s "$work/names/$name" "$new_at" || fail "$name: the alert does not say where the new file is"
  [ ! -e "$upload_folder/$name" ] || fail "$name: a version is under the name: the relay did not cut where this case needs"
  if [ "$meanwhile" = taken ]; then
    echo "another file" >"$upload_folder/$name"
    chown "$FW_TEST_SSH_USER:" "$upload_folder/$name"
  fi
  echo pass >"$server_files/rename"
  echo "after $meanwhile" >"$work/names/after-$name"
  upload "$work/names/after-$name" || fail "$name: the upload once the server works again failed"
  if [ "$meanwhile" = free ]; then
    [ "$(cat "$upload_folder/$name" 2>/dev/null)" = "earlier $meanwhile" ] ||
      fail "$name: the earlier file is not back under its name (the server holds: $(ls -A "$upload_folder"))"
    [ -z "$(temporary_files)" ] || fail "$name: temporary files are left: $(temporary_files)"
  else
    [ "$(cat "$upload_folder/$name")" = "another file" ] || fail "$name: the file that took the name was replaced"
    [ "$(cat "$earlier_at" 2>/dev/null)" = "earlier $meanwhile" ] || fail "$name: the earlier file is not where told"
    [ "$(temporary_files)" = "$(basename "$earlier_at")" ] || fail "$name: the hidden files are $(temporary_files)"
    rm -f "$earlier_at"
  fi
done

# --- A folder under the name, on this server and on the peer's, which offers posix-rename.
# The upload of file $1 onto a folder of that name fails, saying that a folder holds the name.
refused_by_folder() {
  mkdir "$upload_folder/$1"
  chown "$FW_TEST_SSH_USER:" "$upload_folder/$1"
  echo "$1" >"$work/names/$1"
  ! upload "$work/names/$1" || fail "$1: the upload onto a folder succeeded"
  grep -q "Upload failed: .*$1: this name holds a folder, or a link that leads to no file." "$log" ||
    fail "$1: the failure does not say that a folder holds the name: $(grep 'Upload failed: ' "$log" | tail -n 1)"
  [ -z "$(find "$upload_folder/$1" -mindepth 1)" ] || fail "$1: the folder took the file in"
  [ -z "$(temporary_files)" ] || fail "$1: temporary files are left: $(temporary_files)"
}
echo pass >"$server_files/rename"
refused_by_folder version-3.txt
start_with_server "$FW_TEST_SSH_PORT" posix-rename
refused_by_folder posix-rename.txt

stop_program
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; end of the program log:"; tail -n 60 "$log"; exit 1; }
echo "ssh fallbacks end-to-end: names under ${shells[*]}, folders and links under the name, refused, cut and done renames, a cut set-aside, folders over SFTP"
