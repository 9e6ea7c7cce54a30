#!/usr/bin/env bash
# A 75 KB screenshot (1280x800) uploaded by the running tray program to the tests' sshd, from the request (the
# `ferrywing FILE` forwarded to it) until its link is on the clipboard, against curl's cold SFTP upload of the same
# file to the same server and OpenSSH's cold `scp -O` (the protocol ours speaks), alternating; prints
# min/median/max of the times and of the per-run ratios.
# Needs root (the sshd peer) and a build with FERRYWING_TESTS=ON: FERRYWING_BUILD_DIR=... bench/small-upload.sh [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/build-folder.sh
source "$root/bench/build-folder.sh"
runs=${1:-10}
# shellcheck source=bench/timing.sh
source "$root/bench/timing.sh"

# shellcheck source=bench/scratch.sh
source "$root/bench/scratch.sh"
# shellcheck source=tests/support/end-to-end.sh
source "$root/tests/support/end-to-end.sh"
# shellcheck source=/dev/null
source "$root/tests/support/peers/10-dbus-keyring.sh"
# shellcheck source=/dev/null
source "$root/tests/support/peers/30-sshd.sh"
[ -n "${FW_TEST_SSH_PORT:-}" ] || { echo "no sshd peer" >&2; exit 1; }

start_display_and_home 1280x800
"$build_dir/tests/tray-end-to-end/tray_e2e_settings" "$XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist" \
  "127.0.0.1:$FW_TEST_SSH_PORT" "$FW_TEST_SSH_USER" "$FW_TEST_SSH_HOME" "https://files.example/shots" \
  "$FW_TEST_SSH_KEY.pub" "$FW_TEST_SSH_KEY" >/dev/null
log="$work/ferrywing.log"
start_launched "$build_dir/app/ferrywing"

# A screen of flat colour with a patch of noise: about 75 KB as PNG.
shot() {
  convert -size 1280x800 xc:white \( -size 105x100 xc: +noise Random \) -geometry +200+200 -composite "$1"
}

ours() {
  local file="$work/shot-$1.png"
  shot "$file"
  seconds_until_copied "shot-$1.png" "$build_dir/app/ferrywing" "$file"
}

curl_sftp() {
  local file="$work/curl-$1.png"
  shot "$file"
  seconds_of curl -sS --fail -k --key "$FW_TEST_SSH_KEY" --pubkey "$FW_TEST_SSH_KEY.pub" -T "$file" \
    "sftp://$FW_TEST_SSH_USER@127.0.0.1:$FW_TEST_SSH_PORT/$FW_TEST_SSH_HOME/"
}

# The same protocol as ours: the server starts scp through the user's shell for each file, where curl's SFTP is
# served inside sshd (internal-sftp).
scp_cold() {
  local file="$work/scp-$1.png"
  shot "$file"
  seconds_of scp -O -q -i "$FW_TEST_SSH_KEY" -P "$FW_TEST_SSH_PORT" -o StrictHostKeyChecking=no \
    -o UserKnownHostsFile=/dev/null "$file" "$FW_TEST_SSH_USER@127.0.0.1:$FW_TEST_SSH_HOME/"
}

ours_times=() curl_times=() scp_times=()
for ((run = 0; run < runs; run++)); do
  curl_times+=("$(curl_sftp "$run")")
  scp_times+=("$(scp_cold "$run")")
  ours_times+=("$(ours "$run")")
done
echo "75 KB screenshot, $runs alternating runs"
report "curl -T sftp:// (cold):" curl_times
report "OpenSSH scp -O (cold):" scp_times curl_times
report "ferrywing FILE to link:" ours_times curl_times
report "  against scp -O:" ours_times scp_times
