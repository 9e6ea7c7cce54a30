#!/usr/bin/env bash
# The real program under Xvfb, in a mount namespace of its own with its settings and data folders on small tmpfs
# mounts, uploading over SSH:
#  - SIGTERM as soon as a first start has begun, before the program watches its event loop, ends it the way "Quit
#    Ferrywing" does once it runs: the exit status is 0 and the first start's settings are written;
#  - SIGTERM during an upload ends it the way "Quit Ferrywing" does: the transfer stops, the exit status is 0, and
#    an upload the locked history file did not take is written to the private file of unsaved rows; after a restart
#    the history holds every row and the settings still carry the connection;
#  - with both disks full, a change of the settings is refused and the user is told; after SIGTERM and a restart
#    with room again, the settings and the history are as they were;
#  - SIGTERM while a folder is zipped for its upload ends the program once the zipping has, with nothing left.
# Screenshots go to OUTPUT. Needs root (for the mounts), the SSH peer and the Secret Service of ./test.sh; exit 77
# (skipped) without them or without Xvfb, trayer, xdotool, ImageMagick, sqlite3, ssh-keyscan or unshare.
#   quit-end-to-end.sh FERRYWING SETTINGS_TOOL OUTPUT
set -euo pipefail
program=$1
settings_tool=$2
output=$3

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools Xvfb trayer xdotool import sqlite3 ssh-keyscan unshare
require_ssh_peer
# The mounts below are this run's alone and go with it.
if [ -z "${FW_QUIT_E2E_NAMESPACE:-}" ]; then
  unshare --mount true 2>/dev/null || { echo "no mount namespace: skipping"; exit 77; }
  FW_QUIT_E2E_NAMESPACE=1 exec unshare --mount --propagation private "$0" "$@"
fi
start_run quit
mkdir -p "$output"
start_display_and_home 1280x800
config="$XDG_CONFIG_HOME/Ferrywing"
data="$XDG_DATA_HOME/Ferrywing"
settings="$config/net.quorvo.Ferrywing.plist"
store="$data/History.sqlite"
unsaved="$data/History-unsaved.plist"
log="$work/ferrywing.log"
app_pid=
mkdir -p "$config" "$data"
# Room for the staged copy of the large upload.
mount -t tmpfs -o size=256m,mode=0700 ferrywing-data "$data" &&
  mount -t tmpfs -o size=1m,mode=0700 ferrywing-config "$config" || { echo "no tmpfs could be mounted: skipping"; exit 77; }
trap 'cat "$XDG_STATE_HOME"/Ferrywing/logs/*.log >"$output/ferrywing.log" 2>/dev/null || true
      umount "$data" "$config" 2>/dev/null || umount -l "$data" "$config"; end_run' EXIT
# Sends the signal and expects the program to end of itself, with status 0.
terminate() {
  local status=0
  kill -TERM "$app_pid"
  wait_for "$patience" bash -c "! kill -0 $app_pid" || fail "SIGTERM did not end the program"
  wait "$app_pid" || status=$?
  [ "$status" -eq 0 ] || fail "the program ended with status $status after SIGTERM"
}

# SIGTERM at the first moment the program has begun: its first line, written once the signal is caught.
"$program" >"$log" 2>&1 &
app_pid=$!
background+=("$app_pid")
wait_for "$patience" grep -q ' starting$' "$log" || fail "the program did not begin"
[ "$(grep -c 'Status icon: ' "$log")" -eq 0 ] || echo "note: the program had launched before the signal"
terminate
grep -q 'Received SIGTERM' "$log" || fail "the program did not log the early signal"
grep -q 'Quitting: stopping the running transfers' "$log" || fail "the early SIGTERM did not quit as Quit does"
[ -s "$settings" ] || fail "the first start's settings were not written"
find "$config" "$data" -mindepth 1 -delete

connect_to_ssh_peer "$settings_tool" quit
ssh-keyscan -p "$FW_TEST_SSH_PORT" 127.0.0.1 >"$data/knownHosts" 2>/dev/null

screenshot() {
  import -window root "$output/$1.png"
  echo "screenshot: $output/$1.png"
}

rows() {
  sqlite3 "$store" "SELECT originalFilename FROM Upload ORDER BY date" | tr '\n' ' '
}

# The store takes the kept rows once it is opened, a moment after the start.
rows_are() {
  [ "$(rows)" = "$1" ]
}

logged() {
  cat "$XDG_STATE_HOME"/Ferrywing/logs/*.log | grep -c "$1" || true
}

start_again() {
  start_launched "$program"
  wait_for "$patience" has_icon || fail "no tray icon"
}

# Uploads a small file through the launcher and waits until the server has it.
upload() {
  echo "$1" >"$work/$1"
  timeout 10 "$program" "$work/$1"
  wait_for 60 bash -c "[ -n \"\$(find '$upload_folder' -name '*${1%.txt}*')\" ]" || fail "$1 did not reach the server"
}

# SIGTERM during an upload, with a row that only the program holds: the history file is locked by another program.
start_again
upload first.txt
wait_for "$patience" bash -c "[ \"\$(sqlite3 '$store' 'SELECT originalFilename FROM Upload')\" = first.txt ]" ||
  fail "first.txt is not in the history"
mkfifo "$work/locker"
sqlite3 "$store" <"$work/locker" >"$work/locker.log" 2>&1 &
locker=$!
background+=("$locker")
exec 7>"$work/locker"
echo "BEGIN IMMEDIATE;" >&7
wait_for "$patience" bash -c "! sqlite3 -cmd '.timeout 0' '$store' 'BEGIN IMMEDIATE;' 2>/dev/null" || fail "the lock was not taken"
upload locked.txt
wait_for "$patience" bash -c "[ \$(cat '$XDG_STATE_HOME'/Ferrywing/logs/*.log | grep -c 'could not be saved to the history yet') -ge 1 ]" ||
  fail "no report that locked.txt was not saved"
wait_for "$patience" alert_shown || fail "no alert says that locked.txt was not saved"
close_alerts
head -c 160M /dev/zero >"$work/large.bin"
started=$(wc -l <"$log")
large_started() { tail -n +$((started + 1)) "$log" | grep -q 'Status icon: menu-[1-9]0$'; }
timeout 10 "$program" "$work/large.bin"
wait_for 60 large_started || fail "the large upload did not start"
terminate
grep -q 'Received SIGTERM' "$log" || fail "the program did not log the signal"
[ "$(logged 'Quitting: stopping the running transfers')" -ge 1 ] || fail "SIGTERM did not stop the transfers as Quit does"
[ "$(logged 'Uploads still running at the quit were cut off')" -eq 0 ] || fail "the stopped transfer did not end in time"
[ -z "$(find "$upload_folder" -name '.ferrywing-*')" ] ||
  fail "the stopped transfer left its temporary file on the server: $(find "$upload_folder" -name '.ferrywing-*')"
[ -z "$(find "$upload_folder" -type f -size "$(stat -c %s "$work/large.bin")c")" ] || fail "the transfer went on to its end after SIGTERM"
[ "$(stat -c %a "$unsaved" 2>/dev/null)" = 600 ] || fail "the row the history did not take was lost at SIGTERM"
echo "ROLLBACK;" >&7
exec 7>&-
wait "$locker" || true
start_again
wait_for "$patience" rows_are "first.txt locked.txt " || fail "after SIGTERM and a restart, the history holds: $(rows)"
upload after-restart.txt
wait_for "$patience" bash -c "sqlite3 '$store' 'SELECT originalFilename FROM Upload' | grep -qx after-restart.txt" ||
  fail "after SIGTERM and a restart, an upload with the kept connection did not reach the history"
# The session's last change of the settings, once the queue is found empty.
wait_for "$patience" grep -q 'resetting flags for this upload session' "$log" || fail "the upload session did not end"

# Both disks full: a change of the settings (an upload marks itself in them) is refused and the user hears of it.
settings_before=$(md5sum <"$settings")
history_before=$(rows)
for folder in "$config" "$data"; do
  dd if=/dev/zero of="$folder/filler" bs=4k 2>/dev/null || true
done
echo full >"$work/full.txt"
timeout 10 "$program" "$work/full.txt"
wait_for "$patience" bash -c "[ \$(cat '$XDG_STATE_HOME'/Ferrywing/logs/*.log | grep -c 'Cannot write the user defaults') -ge 1 ]" ||
  fail "no failed write of the settings is logged"
wait_for "$patience" alert_shown || fail "no alert tells the user"
# Besides the settings, the upload's copy fails on the full disk: two alerts.
two_alerts() { [ "$(alert_windows | wc -l)" -ge 2 ]; }
wait_for 30 two_alerts || echo "note: only one alert showed"
# Side by side: without a window manager every alert opens at the same place.
left=20
for window in $(alert_windows); do
  timeout "$patience" xdotool windowmove --sync "$window" "$left" 200 || echo "note: window $window did not move"
  wait_settled "$window"
  left=$((left + 420))
done
screenshot settings-not-saved
# The quit does not wait for the alerts to be answered.
terminate
[ "$(md5sum <"$settings")" = "$settings_before" ] || fail "the settings file changed on the full disk"
rm -f "$config/filler" "$data/filler"
[ -z "$(find "$config" "$data" -name '*.damaged-*' -o -name '*.unreadable-*')" ] ||
  fail "a file was set aside as unreadable: $(find "$config" "$data" -name '*.damaged-*' -o -name '*.unreadable-*')"
start_again
wait_for "$patience" rows_are "$history_before" || fail "after the full disk, the history holds: $(rows)"
upload after-full.txt
wait_for "$patience" bash -c "sqlite3 '$store' 'SELECT originalFilename FROM Upload' | grep -qx after-full.txt" ||
  fail "after the full disk, an upload with the kept connection did not reach the history"

# SIGTERM while a folder is zipped, before its upload exists: the quit finds no upload to stop, and the program waits
# for the zipping before it ends; the upload it starts then is stopped and removes the archive.
mkdir "$work/folder"
head -c 32M /dev/urandom >"$work/folder/random.bin"
started=$(wc -l <"$log")
zipping() { tail -n +$((started + 1)) "$log" | grep -q '\[ZIP\] Zipping'; }
timeout 10 "$program" "$work/folder"
wait_for 60 zipping || fail "the folder was not zipped"
terminate
[ -z "$(find "$data" -name 'folder.zip*')" ] ||
  fail "the archive of the folder was left behind: $(find "$data" -name 'folder.zip*')"
[ "$(logged 'still running at the end were cut off')" -eq 0 ] || fail "the zipping did not end in time"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; program log:"; cat "$log"; exit 1; }
echo "quit end-to-end: all checks passed"
