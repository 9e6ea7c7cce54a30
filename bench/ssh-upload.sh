#!/usr/bin/env bash
# Uploads a 256 MiB file to a loopback sshd through our SSH session (SCP and SFTP) and through OpenSSH's scp, and
# prints the cipher our session negotiated, the time of each and the ratio to scp. Needs root (the sshd peer of the
# tests) and a build with FERRYWING_TESTS=ON: FERRYWING_BUILD_DIR=... bench/ssh-upload.sh [runs]
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
runs=${1:-3}

# shellcheck source=/dev/null
source "$root/tests/support/peers/30-sshd.sh"
[ -n "${FW_TEST_SSH_PORT:-}" ] || { echo "no sshd peer" >&2; exit 1; }

remote="$FW_TEST_SSH_HOME/upload.bin"
host="127.0.0.1:$FW_TEST_SSH_PORT"

# Times the transfer of OpenSSH's scp including its connection set-up, which ours leaves out; on loopback the
# set-up is a few milliseconds.
openssh_scp() {
  scp -q -i "$FW_TEST_SSH_KEY" -P "$FW_TEST_SSH_PORT" -o BatchMode=yes -o StrictHostKeyChecking=no \
    -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR "$file" "$FW_TEST_SSH_USER@127.0.0.1:$remote"
}

ours() {
  "$build_dir/bench/ssh_upload" "$@" "$host" "$FW_TEST_SSH_USER" "$FW_TEST_SSH_KEY" "$file" "$remote" \
    2>"$peer_folder/ours.log" || { cat "$peer_folder/ours.log" >&2; exit 1; }
}

ours_scp=() ours_sftp=() theirs=()
for ((run = 0; run < runs; run++)); do
  theirs+=("$(seconds_of openssh_scp)")
  ours_scp+=("$(ours)")
  ours_sftp+=("$(ours --sftp)")
  cmp -s "$file" "$remote" || { echo "uploaded file differs" >&2; exit 1; }
done

echo "QVSSHSession cipher: $(sed -n 's/^cipher: //p' "$peer_folder/ours.log")"
scp_best=$(best "${theirs[@]}")
printf 'OpenSSH scp:       %6.3f s (best of %d)\n' "$scp_best" "$runs"
for name in scp sftp; do
  declare -n times="ours_$name"
  ours_best=$(best "${times[@]}")
  printf 'QVSSHSession %-5s %6.3f s  ratio to scp %.2fx (goal at most 1.5x)\n' "$name:" "$ours_best" \
    "$(ratio "$ours_best" "$scp_best")"
done
