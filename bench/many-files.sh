#!/usr/bin/env bash
# A thousand small files handed to the running tray program at once (`ferrywing F1 ... F1000`), against one `sftp -b`
# batch of the same files plus one SSH connect per file: the time until every file has its history row, and the tray
# program's resident memory sampled throughout. Goal: under 3x the batch plus connects, and under 150 MB resident at
# every sample. bench/ssh-queue.sh times the same hand-over against the batch alone.
# Needs root (the sshd peer) and a build with FERRYWING_TESTS=ON:
#   FERRYWING_BUILD_DIR=... bench/many-files.sh [files] [longest seconds]
# A run that passes the longest time stops there and reports how many files were uploaded by then.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/build-folder.sh
source "$root/bench/build-folder.sh"
count=${1:-1000}
longest=${2:-1800}
# shellcheck source=bench/timing.sh
source "$root/bench/timing.sh"
# shellcheck source=bench/scratch.sh
source "$root/bench/scratch.sh"
# shellcheck source=bench/tray-on-ssh-peer.sh
source "$root/bench/tray-on-ssh-peer.sh"

ssh_options=(-i "$FW_TEST_SSH_KEY" -P "$FW_TEST_SSH_PORT" -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null
  -o LogLevel=ERROR)
target="$FW_TEST_SSH_USER@127.0.0.1"

# Small text files of 1-4 KB with distinct names and contents (made by the shell alone: a process per file is slow
# on a loaded machine).
mkdir -p "$work/files"
noise=$(head -c 3072 /dev/urandom | base64 -w 0)
files=()
for ((i = 1; i <= count; i++)); do
  printf 'F%d %s\n' "$i" "${noise:0:$((1024 + i % 3072))}" >"$work/files/F$i.txt"
  files+=("$work/files/F$i.txt")
done

# The anchor: sftp's batch of the same files over one connection, plus one connect (log in, start the SFTP
# subsystem, end) for each file, as the median of a few.
batch_folder="$FW_TEST_SSH_HOME/batch"
mkdir -p "$batch_folder"
chown "$FW_TEST_SSH_USER:" "$batch_folder"
printf 'put %s\n' "${files[@]}" >"$work/batch"
sftp_quietly() { sftp -q "${ssh_options[@]}" "$@" >/dev/null; }
batch_seconds=$(seconds_of sftp_quietly -b "$work/batch" "$target:$batch_folder")
connects=()
for _ in 1 2 3 4 5; do connects+=("$(seconds_of sftp_quietly -b /dev/null "$target")"); done
connect_seconds=$(median "${connects[@]}")
anchor=$(awk -v b="$batch_seconds" -v c="$connect_seconds" -v n="$count" 'BEGIN { printf "%.3f", b + n * c }')

upload_folder="$FW_TEST_SSH_HOME/ours"
start_tray_on_ssh_peer "$upload_folder" "https://files.example/many"
history="$XDG_DATA_HOME/Ferrywing/History.sqlite"

rows() { sqlite3 "file:$history?mode=ro" 'SELECT count(*) FROM Upload' 2>/dev/null || echo 0; }
resident_mib() { awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$app_pid/status"; }

echo "resident at rest: $(resident_mib) MiB"
start=$(date +%s.%N)
"$build_dir/app/ferrywing" "${files[@]}" >>"$work/launcher.log" 2>&1
peak=0 samples=() uploaded=0
while :; do
  now=$(date +%s.%N)
  elapsed=$(awk -v a="$start" -v b="$now" 'BEGIN { printf "%.1f", b - a }')
  resident=$(resident_mib)
  peak=$(awk -v a="$peak" -v b="$resident" 'BEGIN { print (b > a) ? b : a }')
  uploaded=$(rows)
  samples+=("${elapsed}s:${uploaded}:${resident}")
  [ "$uploaded" -ge "$count" ] && break
  awk -v e="$elapsed" -v l="$longest" 'BEGIN { exit !(e >= l) }' && break
  sleep 0.5
done
seconds=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.3f", b - a }')

echo "$count small files, resident MiB sampled every 0.5 s (elapsed:uploaded:MiB), every 20th:"
printf '%s\n' "${samples[@]}" | awk 'NR % 20 == 1' | paste -sd' ' | fold -s -w 118
echo "sftp -b batch:              $batch_seconds s"
echo "SSH connect (median of 5):  $connect_seconds s"
echo "anchor (batch + $count connects): $anchor s"
if [ "$uploaded" -ge "$count" ]; then
  echo "ferrywing, all $count stored: $seconds s  ratio $(ratio "$seconds" "$anchor")x (goal < 3x)"
else
  echo "ferrywing: only $uploaded of $count stored after $seconds s; $(ratio "$seconds" "$uploaded") s per file"
fi
echo "peak resident:              $peak MiB (goal < 150 MB)"
echo "files on the server:        $(find "$upload_folder" -type f | wc -l)"
