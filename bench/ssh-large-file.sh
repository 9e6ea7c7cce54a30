#!/usr/bin/env bash
# `ferrywing FILE` of 1 GiB to the tests' sshd with the program running, until the link is on the clipboard, against
# `scp -O` of the same bytes, alternating; prints the cipher the program's session negotiated and the times and
# per-run ratios, and adds its row to bench/run-all.sh's table. Goal: at most 0.9x at the median. Runs in a network
# namespace of its own where it may (the program's endpoint port is fixed), else under the lock the real-program
# tests take. Needs root (the sshd peer), Xvfb, trayer, xdotool and a build with FERRYWING_TESTS=ON:
#   FERRYWING_BUILD_DIR=... bench/ssh-large-file.sh [runs] [MiB]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/real-program.sh
source "$root/bench/real-program.sh"
runs=${1:-5}
mebibytes=${2:-1024}
# shellcheck source=bench/tray-on-ssh-peer.sh
source "$root/bench/tray-on-ssh-peer.sh"
require_tools Xvfb trayer xdotool

remote="$FW_TEST_SSH_HOME/large-file"
start_tray_on_ssh_peer "$remote" "https://files.example/bench"
mkdir -p "$work/items"
head -c $((mebibytes << 20)) /dev/urandom >"$work/upload.bin"

scp_o() {
  scp -O -q -i "$FW_TEST_SSH_KEY" -P "$FW_TEST_SSH_PORT" -o BatchMode=yes -o StrictHostKeyChecking=no \
    -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR "$1" "$FW_TEST_SSH_USER@127.0.0.1:$remote/"
}
launch() { "$build_dir/app/ferrywing" "$1" >>"$work/launcher.log" 2>&1; }
# Each run sends the same bytes under a name of its own: a hard link shares the file's cached pages too.
named() {
  ln "$work/upload.bin" "$work/items/$1.bin"
  echo "$work/items/$1.bin"
}

ours=() theirs=()
for ((run = 0; run < runs; run++)); do
  theirs+=("$(seconds_of scp_o "$(named "scp-$run")")")
  item=$(named "ours-$run")
  ours+=("$(seconds_until_copied "/ours-$run.bin" launch "$item")") || { echo "no link was copied" >&2; exit 1; }
  cmp -s "$work/upload.bin" "$remote/ours-$run.bin" || { echo "the uploaded file differs" >&2; exit 1; }
  rm -f "$remote"/*.bin "$work/items"/*.bin
done

label="ferrywing FILE $mebibytes MiB over SSH / scp -O"
echo "cipher: $(grep -o 'cipher: .*' "$log" | sort -u | tr '\n' ' ')"
report "scp -O:" theirs
report "ferrywing FILE:" ours theirs
ratio_row "$label" "ferrywing FILE + tray" 0.9 ours theirs
