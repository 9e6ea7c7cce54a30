#!/usr/bin/env bash
# The tray program as a user starts it (under Xvfb, its SSH connection to the tests' sshd active) taking files
# through its local endpoint, each timed from the first byte sent until the link is on the clipboard (the file is
# whole on the server by then), against `curl -T sftp://` of the same bytes, alternating runs:
#  - a signed POST of 200 MiB and of 1 GiB with curl, as other senders post (the signature is made before the clock
#    starts): the time of the tray program `ferrywing`;
#  - `ferrywing-share FILE` of 1 GiB with the connection chosen (as a user picks it in the window): the time of the
#    share helper and the tray program together.
# Prints the times, the per-run ratios and the 1-minute load, and adds the rows to bench/run-all.sh's table. Goal:
# at most 1.0x at the median. Runs in a network namespace of its own where it may (the endpoint's port is fixed), else
# under the lock the real-program tests take. Needs root (the sshd peer), Xvfb, trayer, xdotool, curl, openssl and a
# build with FERRYWING_TESTS=ON:   FERRYWING_BUILD_DIR=... bench/endpoint-upload.sh [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/real-program.sh
source "$root/bench/real-program.sh"
runs=${1:-5}
# shellcheck source=bench/tray-on-ssh-peer.sh
source "$root/bench/tray-on-ssh-peer.sh"
require_tools Xvfb trayer xdotool curl openssl python3

remote="$FW_TEST_SSH_HOME/endpoint"
start_tray_on_ssh_peer "$remote" "https://files.example/bench"
wait_for 20 grep -q "Interface listening on port" "$log" || { echo "the endpoint did not start" >&2; exit 1; }
shared_key=$(python3 -c 'import plistlib, sys; print(plistlib.load(open(sys.argv[1], "rb"))["localEndpointSharedKey"])' \
  "$settings")
# The key of the one connection, as the helper's window would offer it.
connection=$(python3 - "$shared_key" <<'PY'
import base64, hashlib, json, sys, time, urllib.request
stamp = "%.6f" % (time.time() - 978307200)
signature = base64.b64encode(hashlib.sha512((stamp + sys.argv[1]).encode()).digest()).decode()
request = urllib.request.Request("http://127.0.0.1:34344/connections", headers={
    "X-Ferrywing-Filename": "", "X-Ferrywing-Connection": "", "X-Ferrywing-Timestamp": stamp,
    "X-Ferrywing-Signature": signature})
print(json.load(urllib.request.urlopen(request))[0]["key"])
PY
)

curl_sftp() {
  curl -sS --fail -k --key "$FW_TEST_SSH_KEY" --pubkey "$FW_TEST_SSH_KEY.pub" -T "$1" \
    "sftp://$FW_TEST_SSH_USER@127.0.0.1:$FW_TEST_SSH_PORT/$remote/"
}
# Posts file $1 signed over the time stamp $2 and signature $3.
post() {
  curl -sS --fail -o /dev/null -X POST -H "Expect:" -H "Content-Type: application/octet-stream" \
    -H "X-Ferrywing-Filename: $(basename "$1")" -H "X-Ferrywing-Connection;" -H "X-Ferrywing-Timestamp: $2" \
    -H "X-Ferrywing-Signature: $3" -T "$1" "http://127.0.0.1:34344/upload"
}
# Prints the seconds from the first byte posted of file $1 until its link is on the clipboard.
post_until_link() {
  local timestamp signature
  timestamp=$(date +%s.%N | awk '{ printf "%.6f", $1 - 978307200 }')
  signature=$( (cat "$1"; printf '%s' "$(basename "$1")$timestamp$shared_key") | openssl dgst -sha512 -binary | base64 -w 0)
  seconds_until_copied "/$(basename "$1")" post "$1" "$timestamp" "$signature"
}
share() {
  FERRYWING_SHARE_CONNECTION=$connection "$build_dir/share-extension/ferrywing-share" "$1" >>"$work/share.log" 2>&1
}
# Each run sends the same bytes under a name of its own: a hard link shares the file's cached pages too.
named() {
  ln "$1" "$work/items/$2.bin"
  echo "$work/items/$2.bin"
}
# The file on the server is the one sent; then it goes, with the run's items.
check_and_clear() {
  cmp -s "$1" "$remote/$2.bin" || { echo "the uploaded $2 differs" >&2; tail -n 20 "$log" >&2; exit 1; }
  rm -f "$remote"/*.bin "$work/items"/*.bin
}
load() { cut -d' ' -f1 /proc/loadavg; }

mkdir -p "$work/items"
# A GiB through the program on a loaded machine takes minutes.
copy_wait_seconds=900
# Alternating runs of file $1 ($2 names its size, $3 in file names): curl, a POST, and with $4 set the share helper.
compare() {
  local file=$1 size=$2 tag=$3 helper=${4:-} run item
  curl_times=() post_times=() share_times=() loads=()
  for ((run = 0; run < runs; run++)); do
    loads+=("$(load)")
    curl_times+=("$(seconds_of curl_sftp "$(named "$file" "curl-$tag-$run")")")
    check_and_clear "$file" "curl-$tag-$run"
    item=$(named "$file" "post-$tag-$run")
    post_times+=("$(post_until_link "$item")") || { echo "no link for the POST of $size" >&2; exit 1; }
    check_and_clear "$file" "post-$tag-$run"
    [ -n "$helper" ] || continue
    item=$(named "$file" "share-$tag-$run")
    share_times+=("$(seconds_until_copied "/share-$tag-$run.bin" share "$item")") ||
      { echo "no link for the share of $size" >&2; cat "$work/share.log" >&2; exit 1; }
    check_and_clear "$file" "share-$tag-$run"
  done
  echo "$size, $runs alternating runs, 1-minute load at their starts $(spread_as %.2f "${loads[@]}")"
  report "curl -T sftp://:" curl_times
  report "POST to ferrywing:" post_times curl_times
  ratio_row "POST $size to ferrywing until the link / curl sftp" "ferrywing tray" 1.0 post_times curl_times
  [ -n "$helper" ] || return 0
  report "ferrywing-share FILE:" share_times curl_times
  ratio_row "ferrywing-share FILE $size until the link / curl sftp" "ferrywing-share + tray" 1.0 share_times curl_times
}

head -c $((200 << 20)) /dev/urandom >"$work/200.bin"
compare "$work/200.bin" "200 MiB" 200MiB
rm -f "$work/200.bin"
head -c $((1 << 30)) /dev/urandom >"$work/1024.bin"
compare "$work/1024.bin" "1 GiB" 1GiB helper
