#!/usr/bin/env bash
# The tray program's memory as a user runs it: 10 s after start, after 10 small uploads, after another 100, after 10
# PNG pictures (the first thumbnails), after another 100 of them, and after 4 GiB more sent through the local
# endpoint (16 posts of 256 MiB, as the share helper sends them), each upload to the tests' sshd and waited for until
# its history row is stored. Goals: after the tenth upload of a kind, its private dirty memory stays within 2 MB over
# the next 100 of that kind and over the 4 GiB; the first 10 pictures (image plugins, thumbnail buffers) within 4 MB
# (PSS is printed too).
# Needs root (the sshd peer), port 34344 free (run it through tests/share/in-private-network.sh) and a build with
# FERRYWING_TESTS=ON:   FERRYWING_BUILD_DIR=... bench/flat-memory.sh [endpoint MiB]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/build-folder.sh
source "$root/bench/build-folder.sh"
endpoint_mib=${1:-4096}
# shellcheck source=bench/scratch.sh
source "$root/bench/scratch.sh"
# shellcheck source=bench/tray-on-ssh-peer.sh
source "$root/bench/tray-on-ssh-peer.sh"
# shellcheck source=bench/table.sh
source "$root/bench/table.sh"

upload_folder="$FW_TEST_SSH_HOME/memory"
start_tray_on_ssh_peer "$upload_folder" "https://files.example/memory"
history="$XDG_DATA_HOME/Ferrywing/History.sqlite"

rows() { sqlite3 "file:$history?mode=ro" 'SELECT count(*) FROM Upload' 2>/dev/null || echo 0; }
has_rows() { [ "$(rows)" -ge "$1" ]; }
# PSS moves with the other programs that share its libraries; private dirty memory is the program's own, so growth
# is judged by it.
pss_mb() { awk '/^Pss:/ { printf "%.1f", $2 / 1000 }' "/proc/$app_pid/smaps_rollup"; }
own_mb() { awk '/^Private_Dirty:/ { printf "%.1f", $2 / 1000 }' "/proc/$app_pid/smaps_rollup"; }
# Waits for the given number of history rows, then lets the program settle.
stored() {
  wait_for 600 has_rows "$1" || { echo "only $(rows) of $1 uploads stored" >&2; exit 1; }
  sleep 2
}

small() {
  local file="$work/small-$1.txt"
  printf 'small upload %d\n%s\n' "$1" "$(head -c 2048 /dev/urandom | base64 -w 0)" >"$file"
  "$build_dir/app/ferrywing" "$file" >>"$work/launcher.log" 2>&1
  stored "$1"
}

# A picture of its own noise, as a screenshot would come.
picture() {
  local file="$work/picture-$1.png"
  convert -size 1280x800 xc:gray +noise Random -depth 8 "$file"
  "$build_dir/app/ferrywing" "$file" >>"$work/launcher.log" 2>&1
  stored "$2"
}

# A post as the share helper makes it: the SHA-512 of body, name, connection and time stamp with the user's key.
big="$work/big.bin"
head -c 256M /dev/urandom >"$big"
endpoint_post() {
  local name="big-$1.bin" key timestamp signature
  key=$(python3 -c 'import plistlib, sys; print(plistlib.load(open(sys.argv[1], "rb"))["localEndpointSharedKey"])' \
    "$settings")
  timestamp=$(date +%s.%N | awk '{ printf "%.6f", $1 - 978307200 }')
  signature=$( (cat "$big"; printf '%s' "$name$timestamp$key") | openssl dgst -sha512 -binary | base64 -w 0)
  curl -sS --fail -o /dev/null -X POST -H "Expect:" -H "Content-Type: application/octet-stream" \
    -H "X-Ferrywing-Filename: $name" -H "X-Ferrywing-Connection;" -H "X-Ferrywing-Timestamp: $timestamp" \
    -H "X-Ferrywing-Signature: $signature" -T "$big" "http://127.0.0.1:34344/upload"
}

wait_for 20 grep -q 'Interface listening on port 34344' "$log" || { echo "the endpoint did not start" >&2; exit 1; }
sleep 10
at_start=$(pss_mb)
for ((i = 1; i <= 10; i++)); do small "$i"; done
after_10=$(pss_mb) own_after_10=$(own_mb)
for ((i = 11; i <= 110; i++)); do small "$i"; done
after_110=$(pss_mb) own_after_110=$(own_mb)
for ((i = 1; i <= 10; i++)); do picture "$i" $((110 + i)); done
after_pictures_10=$(pss_mb) own_after_pictures_10=$(own_mb)
for ((i = 11; i <= 110; i++)); do picture "$i" $((110 + i)); done
after_pictures_110=$(pss_mb) own_after_pictures_110=$(own_mb)
posts=$((endpoint_mib / 256))
for ((i = 1; i <= posts; i++)); do
  endpoint_post "$i"
  stored $((220 + i))
done
after_endpoint=$(pss_mb) own_after_endpoint=$(own_mb)

grow() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%+.1f", b - a }'; }
echo "PSS of the tray program, MB"
echo "10 s after start:                      $at_start"
echo "after 10 small uploads:                $after_10 (private dirty $own_after_10)"
echo "after 100 more:                        $after_110 (private dirty $own_after_110, $(grow "$own_after_10" "$own_after_110") MB, goal within 2)"
echo "after 10 PNG uploads:                  $after_pictures_10 (private dirty $own_after_pictures_10, $(grow "$own_after_110" "$own_after_pictures_10") MB, goal within 4)"
echo "after 100 more:                        $after_pictures_110 (private dirty $own_after_pictures_110, $(grow "$own_after_pictures_10" "$own_after_pictures_110") MB, goal within 2)"
echo "after $((posts * 256)) MiB through the endpoint:   $after_endpoint (private dirty $own_after_endpoint, $(grow "$own_after_pictures_110" "$own_after_endpoint") MB, goal within 2)"
absolute_row "private dirty growth, 100 more small uploads" "ferrywing tray" MB 2 \
  "$(grow "$own_after_10" "$own_after_110")"
absolute_row "private dirty growth, first 10 PNG uploads" "ferrywing tray" MB 4 \
  "$(grow "$own_after_110" "$own_after_pictures_10")"
absolute_row "private dirty growth, 100 more PNG uploads" "ferrywing tray" MB 2 \
  "$(grow "$own_after_pictures_10" "$own_after_pictures_110")"
absolute_row "private dirty growth, $((posts * 256)) MiB via endpoint" "ferrywing tray" MB 2 \
  "$(grow "$own_after_pictures_110" "$own_after_endpoint")"
