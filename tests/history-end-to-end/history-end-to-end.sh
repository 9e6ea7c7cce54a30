#!/usr/bin/env bash
# The real program under Xvfb with its data folder on a small tmpfs of its own, uploading over SSH; PART is one of:
#  - full-disk: with that disk full, three uploads each report that the history could not save them; once space is
#    freed, quitting and starting again shows all three in History.sqlite;
#  - locked: with the history file locked by another program, an upload is kept in the private file of unsaved rows
#    when the program quits, and the next start, with the lock gone, takes it into the history.
# Screenshots go to OUTPUT. Needs root (for the mount), the SSH peer and the Secret Service of ./test.sh; exit 77
# (skipped) without them or without Xvfb, trayer, xdotool, ImageMagick, sqlite3 or ssh-keyscan.
#   history-end-to-end.sh FERRYWING SETTINGS_TOOL OUTPUT PART
set -euo pipefail
program=$1
settings_tool=$2
output=$3
part=$4

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools Xvfb trayer xdotool import convert sqlite3 ssh-keyscan
require_ssh_peer
start_run history
mkdir -p "$output"
start_display_and_home 1280x800
data="$XDG_DATA_HOME/Ferrywing"
store="$data/History.sqlite"
unsaved="$data/History-unsaved.plist"
log="$work/ferrywing.log"
app_pid=
mkdir -p "$data"
mount -t tmpfs -o size=512k,mode=0700 ferrywing-history "$data" || { echo "no tmpfs could be mounted: skipping"; exit 77; }
# The program's log stays with the screenshots.
trap 'cat "$XDG_STATE_HOME"/Ferrywing/logs/*.log >"$output/ferrywing.log" 2>/dev/null || true
      umount "$data" || umount -l "$data"; end_run' EXIT
connect_to_ssh_peer "$settings_tool" history
# The peer's host key, known before the disk fills: the program could not add it then.
ssh-keyscan -p "$FW_TEST_SSH_PORT" 127.0.0.1 >"$data/knownHosts" 2>/dev/null

screenshot() {
  import -window root "$output/$1.png"
  echo "screenshot: $output/$1.png"
}

rows() {
  sqlite3 "$store" "SELECT originalFilename FROM Upload ORDER BY date" | tr '\n' ' '
}

# The store takes the kept rows once it is opened, a moment after the start.
rows_are() { [ "$(rows)" = "$1" ]; }

# Whether the log reports at least $1 uploads the history could not save.
reported_not_saved() {
  [ "$(cat "$XDG_STATE_HOME"/Ferrywing/logs/*.log | grep -c 'could not be saved to the history yet')" -ge "$1" ]
}

# Uploads a new file through the launcher and waits until the history has given up on it.
upload_unsaved() {
  local name=$1 expected=$2
  echo "$name" >"$work/$name"
  timeout "$patience" "$program" "$work/$name"
  wait_for "$patience" reported_not_saved "$expected" || fail "no report that $name was not saved"
  # The alert is mapped a moment after the report is logged; closing alerts before it shows would leave it open.
  wait_for "$patience" alert_shown || fail "no alert says that $name was not saved"
  [ -n "$(find "$upload_folder" -name "*${name%.txt}*")" ] || fail "$name did not reach the server"
}


start_again() {
  start_launched "$program"
  wait_for "$patience" has_icon || fail "no tray icon"
}

start_again
wait_for "$patience" test -s "$store" || fail "no history file"

# A full disk. Each upload first copies its file into the data folder, so a page is freed before each: enough for
# that copy, too little for the history's commit.
full_disk() {
  for i in 1 2 3; do
    head -c 4096 /dev/zero >"$data/spare-$i"
  done
  dd if=/dev/zero of="$data/filler" bs=4k 2>/dev/null || true
  for i in 1 2 3; do
    rm "$data/spare-$i"
    upload_unsaved "full-$i.txt" "$i"
  done
  wait_windows_settled
  screenshot history-not-saved
  [ "$(rows)" != "full-1.txt full-2.txt full-3.txt " ] || fail "the disk was not full enough: every row was written"
  rm "$data/filler"
  close_alerts
  quit_from_tray screenshot tray-menu-full-disk
  start_again
  wait_for "$patience" rows_are "full-1.txt full-2.txt full-3.txt " || fail "after the disk was freed, the history holds: $(rows)"
  [ ! -e "$unsaved" ] || fail "the file of unsaved rows is left behind"
  quit_from_tray
}

# The history file locked by another program, across a quit.
locked() {
  mkfifo "$work/locker"
  sqlite3 "$store" <"$work/locker" >"$work/locker.log" 2>&1 &
  locker=$!
  background+=("$locker")
  exec 7>"$work/locker"
  echo "BEGIN IMMEDIATE;" >&7
  wait_for "$patience" bash -c "! sqlite3 -cmd '.timeout 0' '$store' 'BEGIN IMMEDIATE;' 2>/dev/null" || fail "the lock was not taken"
  upload_unsaved "locked.txt" 1
  close_alerts
  quit_from_tray screenshot tray-menu-locked
  [ "$(stat -c %a "$unsaved" 2>/dev/null)" = 600 ] || fail "no private file of unsaved rows after the quit"
  echo "ROLLBACK;" >&7
  exec 7>&-
  wait "$locker" || true
  start_again
  wait_for "$patience" rows_are "locked.txt " || fail "after the lock, the history holds: $(rows)"
  [ ! -e "$unsaved" ] || fail "the file of unsaved rows is left behind after it was taken"
  quit_from_tray screenshot tray-menu-taken
}

case $part in
  full-disk) full_disk ;;
  locked) locked ;;
  *) echo "no such part: $part"; exit 1 ;;
esac

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; program log:"; cat "$log"; exit 1; }
echo "history end-to-end: all checks passed"
