#!/usr/bin/env bash
# The user's paths as whole processes, each against the tool a user would take for the same input, alternating
# runs; prints one table: the process of ours each row times (the launcher `ferrywing` handing items to the running
# tray program, the tray program alone, or the share helper `ferrywing-share`), min/median/max seconds of both,
# min/median/max of the per-run ratios, the goal and whether it is met. Every row times the program as a user starts
# it; the harnesses that host one of its classes (bench/hash_file, bench/zip_folder, ...) are for profiling only.
#  - `ferrywing FILE` (256 MiB) to the tests' sshd with the program running, until the link is on the clipboard,
#    against `scp -O` and `curl -T sftp://`;
#  - `ferrywing FOLDER` of 2,000 small files and of 4 files of 32 MiB until the link (the program zips, then sends),
#    against `zip -r -6` followed by `curl -T sftp://` of the archive;
#  - `ferrywing FILE` (512 MiB) with "appendFilehash" on, until the link carrying the file's SHA-256 is on the
#    clipboard, against `openssl dgst -sha256` followed by `curl -T sftp://`;
#  - `ferrywing FILE` (256 MiB) with an Azure connection to Azurite, until the link is on the clipboard, against one
#    `curl -T` PUT with the same shared access signature.
# Before those, the benchmarks that print their own figures add their rows (bench/table.sh), each run as it is:
#  - startup.sh: the first start until the endpoint answers, against the minimal Qt tray program (a ratio), and a
#    returning user's start with a history of 1,000 uploads;
#  - crafted-settings.sh: the start with a crafted settings file of 120 KB (2.7 billion characters once copied),
#    refused, against one of the same size read whole: the seconds (a ratio) and the peak memory's difference (MB);
#  - ssh-large-file.sh: `ferrywing FILE` of 1 GiB over SSH until the link, against `scp -O`;
#  - ssh-queue.sh: 50 and 1,000 small files handed over at once (`ferrywing F1 ... FN`) until the last link, against
#    one `sftp -b` batch of the same files;
#  - popover-queue.sh: 1,000 small files handed over at once with the popover open against it closed, and the
#    popover's opening with the files queued (ms);
#  - share-folder.sh: `ferrywing-share FOLDER` of 2,000 small files until the link, against `zip -r -6` + curl sftp;
#  - endpoint-upload.sh: a signed POST of 200 MiB and of 1 GiB to the running program, and `ferrywing-share FILE` of
#    1 GiB, each until the link, against `curl -T sftp://` of the same file;
#  - history-window.sh: over 100,000 uploads, the window's opening and each keystroke (ms, every one within its goal);
#  - flat-memory.sh: the program's memory growth over 100 small uploads after the tenth, over the first 10 PNG
#    uploads and the 100 after them, and over 4 GiB through the endpoint (MB).
# Ratio rows are met by their median ratio; rows in ms or MB by their largest figure. A benchmark that fails leaves a
# row saying so. BENCH_SKIP_SLOW=1 leaves out the 1,000 files of ssh-queue.sh, history-window.sh (it seeds 100,000
# uploads) and flat-memory.sh (110 uploads and 4 GiB, some minutes).
# Runs in a network namespace of its own where it may (the program's endpoint port is fixed), else under the lock the
# real-program tests take. Needs root (the sshd peer), Xvfb, trayer, xdotool, ImageMagick's import, zip, curl,
# sqlite3, the test peers' Node packages and a build with FERRYWING_TESTS=ON:
#   FERRYWING_BUILD_DIR=... [BENCH_SKIP_SLOW=1] bench/run-all.sh [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The peers' Node packages come from the registry, which the network namespace entered next cannot reach.
# shellcheck source=tests/support/node-packages.sh
source "$root/tests/support/node-packages.sh"
# shellcheck source=bench/real-program.sh
source "$root/bench/real-program.sh"
runs=${1:-5}
export BENCH_TABLE="$work/table"
: >"$BENCH_TABLE"

# --- the benchmarks with rows of their own -------------------------------------------------------------------------
# Each in a scratch folder, display and home of its own; a failure becomes a row instead of ending the table.
own_rows() {
  local label=$1 status=0
  shift
  echo "--- $label" >&2
  FERRYWING_BUILD_DIR=$build_dir "$@" || status=$?
  [ "$status" -eq 0 ] || table_row "$label" - "did not run (exit $status)" - - - "NOT met"
}
own_rows "start (bench/startup.sh)" "$root/bench/startup.sh" "$runs"
own_rows "returning start (bench/startup.sh)" env BENCH_HISTORY=1000 "$root/bench/startup.sh" "$runs"
own_rows "crafted settings (bench/crafted-settings.sh)" "$root/bench/crafted-settings.sh" "$runs"
own_rows "ferrywing FILE 1 GiB over SSH (bench/ssh-large-file.sh)" "$root/bench/ssh-large-file.sh" "$runs"
own_rows "50 files handed over at once (bench/ssh-queue.sh)" "$root/bench/ssh-queue.sh" "$runs" 50
own_rows "ferrywing-share FOLDER (bench/share-folder.sh)" "$root/bench/share-folder.sh" "$runs"
own_rows "POST and ferrywing-share FILE (bench/endpoint-upload.sh)" "$root/bench/endpoint-upload.sh" "$runs"
if [ -z "${BENCH_SKIP_SLOW:-}" ]; then
  own_rows "1,000 files handed over at once (bench/ssh-queue.sh)" "$root/bench/ssh-queue.sh" "$runs" 1000
  own_rows "1,000 files with the popover open (bench/popover-queue.sh)" "$root/bench/popover-queue.sh" "$runs" 1000
  own_rows "history window (bench/history-window.sh)" "$root/bench/history-window.sh" "$runs"
  own_rows "memory (bench/flat-memory.sh)" "$root/bench/flat-memory.sh"
fi

fail_bench() { echo "$*" >&2; exit 1; }

# Text that compresses about as well as documents and source do.
words() {
  python3 - "$@" <<'PY'
import random, sys
folder, count, low, high = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
words = b"upload link ferry wing folder archive the a connection server file name screenshot 42 2024\n".split(b" ")
rng = random.Random(count)
for i in range(count):
    size = rng.randint(low, high)
    text = bytearray()
    while len(text) < size:
        text += rng.choice(words) + b" "
    with open(f"{folder}/file-{i:05d}.txt", "wb") as out:
        out.write(text[:size])
PY
}

input="$work/input"
mkdir -p "$input/small" "$input/large"
words "$input/small" 2000 500 12000
words "$input/large" 2 $((32 << 20)) $((32 << 20))
head -c $((32 << 20)) /dev/urandom >"$input/large/random-1.bin"
head -c $((32 << 20)) /dev/urandom >"$input/large/random-2.bin"
head -c $((512 << 20)) /dev/urandom >"$input/hashed.bin"
head -c $((256 << 20)) /dev/urandom >"$input/upload.bin"

# --- the real program ----------------------------------------------------------------------------------------------
# After the benchmarks above: they start peers of their own.
# shellcheck source=bench/tray-on-ssh-peer.sh
source "$root/bench/tray-on-ssh-peer.sh"
require_tools Xvfb trayer xdotool zip curl openssl
start_tray_on_ssh_peer "$FW_TEST_SSH_HOME" "https://files.example/bench"

remote="$FW_TEST_SSH_HOME"
openssh_options=(-q -i "$FW_TEST_SSH_KEY" -P "$FW_TEST_SSH_PORT" -o BatchMode=yes -o StrictHostKeyChecking=no
  -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR)
curl_sftp() {
  curl -sS --fail -k --key "$FW_TEST_SSH_KEY" --pubkey "$FW_TEST_SSH_KEY.pub" -T "$1" \
    "sftp://$FW_TEST_SSH_USER@127.0.0.1:$FW_TEST_SSH_PORT/$remote/"
}
scp_o() { scp -O "${openssh_options[@]}" "$1" "$FW_TEST_SSH_USER@127.0.0.1:$remote/"; }
zip_and_curl() {
  (cd "$(dirname "$1")" && zip -q -r -6 "$2" "$(basename "$1")") && curl_sftp "$2"
}
hash_and_curl() { openssl dgst -sha256 -r "$1" >/dev/null && curl_sftp "$1"; }

# From the request until the link naming the item (followed by text $2, when given) is on the clipboard.
ferrywing_until_link() {
  seconds_until_copied "/$(basename "$1")${2:-}" launch "$1" || fail_bench "no link naming $1 was copied"
}
launch() { "$build_dir/app/ferrywing" "$1" >>"$work/launcher.log" 2>&1; }

# Each run sends the same bytes under a name of its own: a hard link shares the file's cached pages too.
named() {
  local copy="$work/items/$2/$(basename "$1" | sed "s/\./-$2./")"
  mkdir -p "$work/items/$2"
  ln "$1" "$copy"
  echo "$copy"
}

ours=() scp_times=() curl_times=()
for ((run = 0; run < runs; run++)); do
  scp_times+=("$(seconds_of scp_o "$(named "$input/upload.bin" "scp-$run")")")
  curl_times+=("$(seconds_of curl_sftp "$(named "$input/upload.bin" "curl-$run")")")
  item=$(named "$input/upload.bin" "ours-$run")
  ours+=("$(ferrywing_until_link "$item")")
  cmp -s "$input/upload.bin" "$remote/$(basename "$item")" || fail_bench "the uploaded file differs"
  rm -f "$remote"/upload-*.bin
done
ratio_row "ferrywing FILE 256 MiB over SSH / scp -O" "ferrywing FILE + tray" 1.0 ours scp_times
ratio_row "ferrywing FILE 256 MiB over SSH / curl sftp" "ferrywing FILE + tray" 1.0 ours curl_times

# The program zips a folder and then sends the archive; a user zips it with zip, then sends it with curl.
#   folder_row FOLDER LABEL GOAL
folder_row() {
  local folder=$1 label=$2 goal=$3 name run
  name=$(basename "$folder")
  ours=() theirs=()
  for ((run = 0; run < runs; run++)); do
    cp -r "$folder" "$work/items/$name-theirs-$run"
    theirs+=("$(seconds_of zip_and_curl "$work/items/$name-theirs-$run" "$work/items/$name-theirs-$run.zip")")
    cp -r "$folder" "$work/items/$name-ours-$run"
    ours+=("$(ferrywing_until_link "$work/items/$name-ours-$run")")
    unzip -tq "$remote/$name-ours-$run.zip" >/dev/null || fail_bench "the uploaded archive does not test good"
    rm -rf "$remote/$name"-*.zip "$work/items/$name"-*
  done
  ratio_row "ferrywing FOLDER ($label) / zip + curl" "ferrywing FOLDER + tray" "$goal" ours theirs
}
folder_row "$input/small" "2,000 files" 1.2
folder_row "$input/large" "4 x 32 MiB" 1.0

# Every upload hashes its file, and with "appendFilehash" on the link carries the SHA-256: the link awaited, with
# the hash openssl gives, proves the work done. The program reads the setting at its start: it is written while the
# program is stopped.
append_hash() {
  python3 - "$settings" "$1" <<'PY'
import plistlib, sys
with open(sys.argv[1], "rb") as f:
    values = plistlib.load(f)
values["appendFilehash"] = sys.argv[2] == "on"
with open(sys.argv[1], "wb") as f:
    plistlib.dump(values, f, fmt=plistlib.FMT_BINARY)
PY
}
stop_program
append_hash on
start_launched "$build_dir/app/ferrywing"
expected=$(openssl dgst -sha256 -r "$input/hashed.bin" | cut -d' ' -f1)
ours=() theirs=()
for ((run = 0; run < runs; run++)); do
  theirs+=("$(seconds_of hash_and_curl "$(named "$input/hashed.bin" "theirs-$run")")")
  item=$(named "$input/hashed.bin" "ours-$run")
  ours+=("$(ferrywing_until_link "$item" "#$expected")")
  cmp -s "$input/hashed.bin" "$remote/$(basename "$item")" || fail_bench "the uploaded file differs"
  rm -f "$remote"/hashed-*.bin
done
ratio_row "SHA-256 link 512 MiB / openssl dgst + curl sftp" "ferrywing FILE + tray" 1.0 ours theirs
stop_program
append_hash off

# --- Azure ---------------------------------------------------------------------------------------------------------
# Azurite frees deleted blobs only minutes later: room for every run of both sides.
FW_TEST_AZURE_MEMORY_MIB=$((runs * 2 * 256 + 1024))
# shellcheck source=/dev/null
source "$root/tests/support/peers/35-test-ca.sh"
# shellcheck source=/dev/null
source "$root/tests/support/peers/40-azurite.sh"
stop_program
# curl sends every *.localhost name to loopback, so both sides reach Azurite by the account's own host name.
azure_origin="https://$FW_TEST_AZURE_ACCOUNT.blob.localhost:$FW_TEST_AZURE_PORT/bench"
sas=$("$build_dir/tests/tray-end-to-end/tray_e2e_azure_settings" "$settings" "$FW_TEST_AZURE_ACCOUNT" \
  "$FW_TEST_AZURE_KEY" bench "blob.localhost:$FW_TEST_AZURE_PORT")
azure_curl() {
  curl -sS --fail -o /dev/null --cacert "$FW_TEST_TLS_CA" -H "x-ms-version: 2021-08-06" "$@"
}
azure_curl -X PUT "$azure_origin$sas&restype=container"
curl_put() { azure_curl -T "$1" -H "x-ms-blob-type: BlockBlob" "$azure_origin/$(basename "$1")$sas"; }
export FERRYWING_TEST_CA_FILE=$FW_TEST_TLS_CA
start_launched "$build_dir/app/ferrywing"

ours=() theirs=()
for ((run = 0; run < runs; run++)); do
  item=$(named "$input/upload.bin" "azure-curl-$run")
  theirs+=("$(seconds_of curl_put "$item")")
  item=$(named "$input/upload.bin" "azure-ours-$run")
  ours+=("$(ferrywing_until_link "$item")")
  curl -sS --fail --cacert "$FW_TEST_TLS_CA" -H "x-ms-version: 2021-08-06" \
    "$azure_origin/$(basename "$item")$sas" | cmp -s "$input/upload.bin" - || fail_bench "the Azure blob differs"
done
ratio_row "ferrywing FILE 256 MiB to Azure / curl -T PUT" "ferrywing FILE + tray" 1.0 ours theirs

echo
table_line "$runs alternating runs" "ours: the process timed" "ours min/med/max" "theirs min/med/max" \
  "ratio min/med/max" "goal" "met"
cat "$BENCH_TABLE"
echo "Ratio rows are met by their median ratio; rows in ms or MB by their largest figure (of keystrokes, the slowest)."
