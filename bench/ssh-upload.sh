#!/usr/bin/env bash
# Uploads a 256 MiB file to a loopback sshd through our SSH session (SCP and SFTP) and through OpenSSH's scp -O and
# sftp, alternating, and prints the cipher our session negotiated, the times and the per-run ratios to OpenSSH.
# Needs root (the sshd peer of the tests) and a build with FERRYWING_TESTS=ON:
# FERRYWING_BUILD_DIR=... bench/ssh-upload.sh [runs]
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
runs=${1:-3}

# shellcheck source=/dev/null
source "$root/tests/support/peers/30-sshd.sh"
[ -n "${FW_TEST_SSH_PORT:-}" ] || { echo "no sshd peer" >&2; exit 1; }

remote="$FW_TEST_SSH_HOME/upload.bin"
host="127.0.0.1:$FW_TEST_SSH_PORT"

# OpenSSH's tools time their connection set-up too, which ours leaves out; on loopback it is a few milliseconds.
openssh_options=(-q -i "$FW_TEST_SSH_KEY" -P "$FW_TEST_SSH_PORT" -o BatchMode=yes -o StrictHostKeyChecking=no
  -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR)
openssh_scp() { scp -O "${openssh_options[@]}" "$file" "$FW_TEST_SSH_USER@127.0.0.1:$remote"; }
openssh_sftp() {
  echo "put $file $remote" | sftp -b - "${openssh_options[@]}" "$FW_TEST_SSH_USER@127.0.0.1" >/dev/null
}

ours() {
  "$build_dir/bench/ssh_upload" "$@" "$host" "$FW_TEST_SSH_USER" "$FW_TEST_SSH_KEY" "$file" "$remote" \
    2>"$peer_folder/ours.log" || { cat "$peer_folder/ours.log" >&2; exit 1; }
}

verify() { cmp -s "$file" "$remote" || { echo "uploaded file differs after $1" >&2; exit 1; }; }

ours_scp=() ours_sftp=() their_scp=() their_sftp=()
for ((run = 0; run < runs; run++)); do
  their_scp+=("$(seconds_of openssh_scp)")
  verify "scp -O"
  ours_scp+=("$(ours)")
  verify "our scp"
  their_sftp+=("$(seconds_of openssh_sftp)")
  verify "sftp"
  ours_sftp+=("$(ours --sftp)")
  verify "our sftp"
done

echo "QVSSHSession cipher: $(sed -n 's/^cipher: //p' "$peer_folder/ours.log")"
report "OpenSSH scp -O:" their_scp
report "QVSSHSession scp:" ours_scp their_scp
echo "  goal: at most 1.0x at the median"
report "OpenSSH sftp -b:" their_sftp
report "QVSSHSession sftp:" ours_sftp their_sftp
echo "  goal: at most 0.9x at the median"
