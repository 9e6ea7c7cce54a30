#!/usr/bin/env bash
# Many small files handed to the running tray program at once (`ferrywing F1 ... FN`, as a file manager's "Open with"
# does), until the link of the last one is on the clipboard, against one `sftp -b` batch of the same files over one
# connection, alternating; prints the logins the server saw for each hand-over and adds its row to
# bench/run-all.sh's table. Goal: at most 2x at the median. Runs in a network namespace of its own where it may (the
# program's endpoint port is fixed), else under the lock the real-program tests take.
# Needs root (the sshd peer), Xvfb, trayer, xdotool and a build with FERRYWING_TESTS=ON:
#   FERRYWING_BUILD_DIR=... bench/ssh-queue.sh [runs] [files]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/real-program.sh
source "$root/bench/real-program.sh"
runs=${1:-5}
count=${2:-50}
# shellcheck source=bench/tray-on-ssh-peer.sh
source "$root/bench/tray-on-ssh-peer.sh"
require_tools Xvfb trayer xdotool sftp

remote="$FW_TEST_SSH_HOME/queue"
start_tray_on_ssh_peer "$remote" "https://files.example/bench"
launch() { "$build_dir/app/ferrywing" "$@" >>"$work/launcher.log" 2>&1; }
sftp_batch() {
  sftp -q -b "$1" -i "$FW_TEST_SSH_KEY" -P "$FW_TEST_SSH_PORT" -o StrictHostKeyChecking=no \
    -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR "$FW_TEST_SSH_USER@127.0.0.1:$remote/" >/dev/null
}
# shellcheck disable=SC2154 # ssh_folder is set by the sshd peer
logins() { grep -c "Accepted publickey for $FW_TEST_SSH_USER " "$ssh_folder/all.log" || true; }
# Sessions the server saw end; the program closes its session a few seconds after the last upload.
goodbyes() { grep -c "Received disconnect from " "$ssh_folder/all.log" || true; }
goodbyes_reach() { [ "$(goodbyes)" -ge "$1" ]; }

# shellcheck source=bench/small-files.sh
source "$root/bench/small-files.sh"

# A session per file took about 0.7 s a file.
# shellcheck disable=SC2034 # read by seconds_until_copied
copy_wait_seconds=$((120 + count))
ours=() theirs=() login_counts=()
for ((run = 0; run < runs; run++)); do
  make_files "sftp$run"
  printf 'put %s\n' "${files[@]}" >"$work/batch"
  theirs+=("$(seconds_of sftp_batch "$work/batch")")
  make_files "ours$run"
  # Each hand-over starts as a user's after a pause: without a session kept from the run before.
  wait_for 60 goodbyes_reach "$((2 * run + 1))" || { echo "the program's session of the last run did not end" >&2; exit 1; }
  before=$(logins)
  ours+=("$(seconds_until_copied "/ours$run-F$count.txt" launch "${files[@]}")") ||
    { echo "no link of the last file was copied" >&2; exit 1; }
  login_counts+=($(($(logins) - before)))
  for file in "${files[@]}"; do
    cmp -s "$file" "$remote/$(basename "$file")" || { echo "$(basename "$file") differs on the server" >&2; exit 1; }
  done
  rm -rf "${remote:?}"/* "$work/items"
done

echo "logins the server saw per hand-over of $count files: ${login_counts[*]}"
report "sftp -b:" theirs
report "ferrywing F1..F$count:" ours theirs
ratio_row "$count files handed over at once / sftp -b" "ferrywing F1..FN + tray" 2 ours theirs
