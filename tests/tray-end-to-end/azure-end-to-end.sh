#!/usr/bin/env bash
# The real program under Xvfb with trayer as the tray host, with an Azure connection to the Azurite of ./test.sh through
# a relay that passes 32 MB/s, and only a trickle while the test acts on a transfer under way:
#  - `ferrywing FILE` of 48 MiB puts the blob's link on the clipboard; the blob is the file, with its content
#    type, and the history holds the upload;
#  - a file that shrinks while it is sent ends with the alert "Unable to upload file to Azure", no blob and no
#    history entry.
# Screenshots go to OUTPUT (their paths are printed). Exit 77 (skipped) without Xvfb, trayer, xdotool, xclip,
# ImageMagick or sqlite3; without Azurite, the test CA or the Secret Service of ./test.sh it is skipped too, but
# fails under ./test.sh.
#   azure-end-to-end.sh FERRYWING SETTINGS_TOOL OUTPUT
set -euo pipefail
program=$1
settings_tool=$2
output=$3

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools Xvfb trayer xdotool xclip import convert sqlite3 curl python3
[ -n "${FW_TEST_AZURE_PORT:-}" ] && [ -n "${FW_TEST_TLS_CA:-}" ] && [ -n "${FW_TEST_SECRET_SERVICE:-}" ] ||
  peer_missing "Azurite, the test CA or the Secret Service (FW_TEST_AZURE_PORT, FW_TEST_TLS_CA, FW_TEST_SECRET_SERVICE)"
start_run azure
mkdir -p "$output"
start_display_and_home 1280x800
log="$work/ferrywing.log"
history="$XDG_DATA_HOME/Ferrywing/History.sqlite"
export FERRYWING_TEST_CA_FILE=$FW_TEST_TLS_CA
hold="$work/relay.hold"
start_throttled_relay "$FW_TEST_AZURE_PORT" 32000000 "$hold"

# curl sends every *.localhost name to loopback, so the program reaches Azurite by the account's own host name; the
# program goes through the relay, the test's own requests straight to Azurite.
container="tray-$(basename "$work" | tr 'A-Z_' 'a-z-' | tr -cd 'a-z0-9-')"
origin="https://$FW_TEST_AZURE_ACCOUNT.blob.localhost:$FW_TEST_AZURE_PORT/$container"
relayed_origin="https://$FW_TEST_AZURE_ACCOUNT.blob.localhost:$relay_port/$container"
sas=$("$settings_tool" "$XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist" "$FW_TEST_AZURE_ACCOUNT" \
  "$FW_TEST_AZURE_KEY" "$container" "blob.localhost:$relay_port")
# A request for the path below the container, with curl's options given.
azure() {
  local path=$1
  shift
  curl -sS --cacert "$FW_TEST_TLS_CA" -H "x-ms-version: 2021-08-06" "$@" "$origin$path$sas"
}
azure "" -X PUT -o /dev/null --fail -G -d restype=container

screenshot() {
  local file="$output/$1.png"
  import -window root "$work/screen.png"
  convert "$work/screen.png" -crop 700x400+290+200 +repage "$file"
  echo "screenshot: $file"
}

rows() { sqlite3 "$history" "SELECT count(*) FROM Upload" 2>/dev/null || echo 0; }

start_launched "$program"

# A whole upload until the link is on the clipboard.
head -c 48M /dev/urandom >"$work/Azure upload.bin"
# The remote name is the file's name made safe for links.
link="$relayed_origin/Azure-upload.bin"
timeout 10 "$program" "$work/Azure upload.bin"
wait_for 120 bash -c "xclip -o -selection clipboard 2>/dev/null | grep -qxF '$link'" ||
  fail "the link is not on the clipboard: $(xclip -o -selection clipboard 2>/dev/null || true)"
wait_for "$patience" grep -q 'Status icon: menu-success' "$log" || fail "the upload did not end with the success icon"
azure /Azure-upload.bin --fail -o "$work/fetched.bin" -D "$work/fetched.head"
cmp -s "$work/Azure upload.bin" "$work/fetched.bin" || fail "the blob differs from the file"
grep -qi "^content-type: application/octet-stream" "$work/fetched.head" || fail "wrong content type"
stored() { [ "$(sqlite3 "$history" 'SELECT originalFilename FROM Upload' 2>/dev/null)" = 'Azure upload.bin' ]; }
wait_for "$patience" stored || fail "the history does not hold the upload"

# A file that shrinks while it is sent: the staged hard link shrinks with it. It is cut while the relay holds its
# transfer at a trickle, once the program has told progress: the file was read from its start, and most of it is
# still to come, however slow the machine.
head -c 96M /dev/urandom >"$work/Shrinking.bin"
before=$(rows)
# The success icon hides progress for its time.
wait_for "$patience" bash -c "grep -o 'Status icon: .*' '$log' | tail -n 1 | grep -qv menu-success" ||
  fail "the success icon stayed"
lines=$(wc -l <"$log")
since() { tail -n +$((lines + 1)) "$log" | grep -q "$1"; }
touch "$hold"
timeout 10 "$program" "$work/Shrinking.bin"
wait_for "$patience" since 'Status icon: menu-[0-9][0-9]*$' || fail "the second upload reported no progress"
truncate -s 1M "$work/Shrinking.bin"
rm "$hold"
wait_for "$patience" since 'Failed to upload to Azure: .*Shrinking.bin changed while it was uploaded.' ||
  fail "the upload of a shrinking file did not fail: $(grep -i azure "$log" | tail -n 3)"
wait_for "$patience" alert_shown || fail "no alert for the failed upload"
wait_windows_settled
screenshot azure-upload-failed
[ "$(azure /Shrinking.bin -I -o /dev/null -w '%{http_code}')" = 404 ] || fail "a blob of the shrinking file is there"
[ "$(rows)" = "$before" ] || fail "the failed upload has a history entry"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; program log:"; cat "$log"; exit 1; }
echo "azure end-to-end: all checks passed"
