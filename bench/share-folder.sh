#!/usr/bin/env bash
# `ferrywing-share FOLDER` of 2,000 small text files with the program running and its SSH connection chosen (as a
# user picks it in the window), from the helper's start until the link is on the clipboard, against `zip -r -6`
# followed by `curl -T sftp://` of the archive; alternating runs. Prints the times, the per-run ratios, the seconds
# until the helper's request was answered (the archive made, sent and its signature checked) and the helper's peak
# memory, and adds its row to bench/run-all.sh's table. Goal: at most 0.9x at the median. Runs in a
# network namespace of its own where it may (the endpoint's port is fixed), else under the lock the real-program tests
# take. Needs root (the sshd peer), Xvfb, trayer, xdotool, zip, curl and a build with FERRYWING_TESTS=ON:
#   FERRYWING_BUILD_DIR=... bench/share-folder.sh [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/real-program.sh
source "$root/bench/real-program.sh"
runs=${1:-5}
# shellcheck source=bench/tray-on-ssh-peer.sh
source "$root/bench/tray-on-ssh-peer.sh"
require_tools Xvfb trayer xdotool zip curl python3

remote="$FW_TEST_SSH_HOME/shared"
start_tray_on_ssh_peer "$remote" "https://files.example/bench"
wait_for 20 grep -q "Interface listening on port" "$log" || { echo "the endpoint did not start" >&2; exit 1; }
# The key of the one connection, as the helper's window would offer it.
connection=$(python3 - "$settings" <<'PY'
import base64, hashlib, json, plistlib, sys, time, urllib.request
key = plistlib.load(open(sys.argv[1], "rb"))["localEndpointSharedKey"]
stamp = "%.6f" % (time.time() - 978307200)
signature = base64.b64encode(hashlib.sha512((stamp + key).encode()).digest()).decode()
request = urllib.request.Request("http://127.0.0.1:34344/connections", headers={
    "X-Ferrywing-Filename": "", "X-Ferrywing-Connection": "", "X-Ferrywing-Timestamp": stamp,
    "X-Ferrywing-Signature": signature})
print(json.load(urllib.request.urlopen(request))[0]["key"])
PY
)

python3 - "$work/input" <<'PY'
import random, sys, os
folder = sys.argv[1]
os.makedirs(folder)
words = b"upload link ferry wing folder archive the a connection server file name screenshot 42 2024\n".split(b" ")
rng = random.Random(2000)
for i in range(2000):
    size = rng.randint(500, 12000)
    text = bytearray()
    while len(text) < size:
        text += rng.choice(words) + b" "
    with open(f"{folder}/file-{i:05d}.txt", "wb") as out:
        out.write(text[:size])
PY

zip_and_curl() {
  (cd "$(dirname "$1")" && zip -q -r -6 "$1.zip" "$(basename "$1")")
  curl -sS --fail -k --key "$FW_TEST_SSH_KEY" --pubkey "$FW_TEST_SSH_KEY.pub" -T "$1.zip" \
    "sftp://$FW_TEST_SSH_USER@127.0.0.1:$FW_TEST_SSH_PORT/$remote/"
}
share() {
  FERRYWING_SHARE_CONNECTION=$connection command time -f "%e %M" -a -o "$work/helper" "$build_dir/share-extension/ferrywing-share" "$1" \
    >>"$work/share.log" 2>&1
}

mkdir -p "$work/items"
ours=() theirs=()
for ((run = 0; run < runs; run++)); do
  cp -r "$work/input" "$work/items/theirs-$run"
  theirs+=("$(seconds_of zip_and_curl "$work/items/theirs-$run")")
  cp -r "$work/input" "$work/items/ours-$run"
  ours+=("$(seconds_until_copied "/ours-$run.zip" share "$work/items/ours-$run")") \
    || { echo "no link was copied" >&2; cat "$work/share.log" >&2; exit 1; }
  unzip -tq "$remote/ours-$run.zip" >/dev/null || { echo "the uploaded archive does not test good" >&2; exit 1; }
  rm -rf "$remote"/*.zip "$work/items"/*
done

mapfile -t answered < <(cut -d' ' -f1 "$work/helper")
mapfile -t peaks < <(cut -d' ' -f2 "$work/helper")
report "zip -r -6 + curl sftp:" theirs
report "ferrywing-share FOLDER:" ours theirs
echo "  helper answered after: $(spread "${answered[@]}") s; its peak memory: $(spread "${peaks[@]}") KiB"
echo "  load: $(uptime | sed 's/.*load average: //')"
ratio_row "ferrywing-share FOLDER (2,000 files) / zip + curl" "ferrywing-share + tray" 0.9 ours theirs
