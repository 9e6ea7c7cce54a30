#!/usr/bin/env bash
# The share helper and the real program under Xvfb, uploading to the SSH peer of ./test.sh:
#  - a folder shared with ferrywing-share is zipped while it is sent, chunked and signed in the trailer; the archive
#    lands on the server whole and its link is on the clipboard; the program opens its SSH session while it arrives;
#  - a chunked body whose trailer carries a wrong signature is refused: nothing of it stays in the program's
#    temporary folder and nothing reaches the server;
#  - a body signed in its header fields, as other senders send it, is still taken and uploaded;
#  - a helper stopped (SIGSTOP) early in its body for longer than the endpoint's deadline for a body's rate, then
#    let go on (SIGCONT), still hands its folder over and exits 0: it is the user's own and moves again;
#  - thirty-four unsigned chunked bodies of the user's own, trickling above that rate and each made again once ended, do
#    not keep the version, a signed upload or the share helper from being answered (the times are printed).
# Exit 77 (skipped) without Xvfb, trayer, xdotool, xclip, unzip, python3 or the SSH peer and Secret Service of
# ./test.sh.
#   share-stream-end-to-end.sh FERRYWING FERRYWING_SHARE SETTINGS_TOOL
set -euo pipefail
program=$1
share=$2
settings_tool=$3
client="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/local-client.py"
port=34344

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools Xvfb trayer xdotool xclip unzip python3
require_ssh_peer
start_run share-stream
start_display_and_home 1024x768
log="$work/ferrywing.log"
settings="$XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist"
connect_to_ssh_peer "$settings_tool" share-stream >"$work/connection-key"
key=$(cat "$work/connection-key")
start_launched "$program"
wait_for "$patience" grep -q "Interface listening on port $port" "$log" || { cat "$log"; echo "the endpoint did not start"; exit 1; }

# A folder of a few hundred files, some of them too large for one piece of the stream.
mkdir -p "$work/items/Holiday notes/sub"
for i in $(seq 1 300); do printf 'note %s\n%.0s' "$i" $(seq 1 "$i") >"$work/items/Holiday notes/note-$i.txt"; done
head -c $((3 << 20)) /dev/urandom >"$work/items/Holiday notes/sub/photo.bin"
FERRYWING_SHARE_CONNECTION=$key timeout "$patience" "$share" "$work/items/Holiday notes" >"$work/share.log" 2>&1 ||
  fail "ferrywing-share: $(tail -n 5 "$work/share.log")"
uploaded() { find "$upload_folder" -type f -not -name ".*" | sort; }
some_uploaded() { [ -n "$(uploaded)" ]; }
wait_for "$patience" some_uploaded || fail "the shared folder did not reach the SSH peer"
archive=$(uploaded | head -n 1)
# The link names the file on the server.
copied() { xclip -o -selection clipboard 2>/dev/null; }
link_copied() { copied | grep -q "^https://files.example/share-stream/"; }
wait_for "$patience" link_copied || fail "the clipboard holds \"$(copied)\" instead of the archive's link"
linked=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.unquote(sys.argv[1].rsplit("/", 1)[-1]))' "$(copied)")
[ "$linked" = "$(basename "$archive")" ] || fail "the link names $linked, the server holds $(basename "$archive")"
mkdir -p "$work/unzipped"
unzip -q "$archive" -d "$work/unzipped" || fail "the archive on the server does not unpack"
diff -r "$work/items/Holiday notes" "$work/unzipped/Holiday notes" >/dev/null || fail "the archive's files differ from the folder's"
wait_for "$patience" grep -q "session opened while the upload's file arrives" "$log" ||
  fail "the program did not open its SSH session while the shared folder arrived"
wait_for "$patience" grep -q "ZIP shared from the share helper, deleting .*\.zip$" "$log" ||
  fail "the program did not say that it deletes the shared archive: $(grep 'shared\|temporary' "$log")"

# Raw requests, signed with the key the program made, as the helper and other senders send them.
shared_key=$(python3 -c 'import plistlib, sys; print(plistlib.load(open(sys.argv[1], "rb"))["localEndpointSharedKey"])' "$settings")
post() { python3 "$client" post "$port" "$shared_key" "$@"; }
received() { grep -c "Shared file received: .*/$1, " "$log" || true; }
leftovers() { find "$TMPDIR" -path "*/Ferrywing-run-*/shared-*" -type f -print; }

answer=$(post chunked wrong forged.bin "$key")
[ "$answer" = '{"success":false}' ] || fail "a wrong trailer signature was answered $answer"
[ -z "$(leftovers)" ] || fail "the refused body left $(leftovers)"
[ "$(received forged.bin)" -eq 0 ] || fail "the refused body was handed to the upload engine"

answer=$(post header right signed.bin "$key")
[ "$answer" = '{"success":true}' ] || fail "a body signed in its header fields was answered $answer"
two_uploaded() { [ "$(uploaded | wc -l)" -eq 2 ]; }
wait_for "$patience" two_uploaded || fail "the header-signed body did not reach the SSH peer: $(uploaded)"
[ "$(received signed.bin)" -eq 1 ] || fail "the header-signed body was not handed to the upload engine"

# Stopped once its body begins to arrive, and held until the endpoint has found the body too slow: past that deadline
# the endpoint may end it, and must not while nothing else needs its place. Zipping the notes takes the helper far
# longer than the watch takes to see the body begin.
mkdir -p "$work/items/Many notes"
for i in $(seq 1 2000); do echo "note $i" >"$work/items/Many notes/note-$i.txt"; done
FERRYWING_SHARE_CONNECTION=$key "$share" "$work/items/Many notes" >"$work/stopped.log" 2>&1 &
stopped=$!
background+=("$stopped")
arriving() { [ -n "$(leftovers)" ]; }
wait_for "$patience" arriving || fail "the stopped helper's body never began to arrive"
kill -STOP "$stopped"
wait_for "$patience" grep -q "request body comes too slowly" "$log" ||
  fail "the endpoint never found the stopped helper's body too slow (had it all arrived before the stop?)"
kill -CONT "$stopped"
helper_ended() { ! kill -0 "$stopped"; }
wait_for 90 helper_ended || { fail "the helper stopped for a while did not end: $(tail -q -n 3 "$XDG_STATE_HOME"/ferrywing-share/logs/*.log)"; kill "$stopped"; }
status=0
wait "$stopped" || status=$?
[ "$status" -eq 0 ] || fail "the helper stopped for a while exited $status: $(tail -q -n 3 "$XDG_STATE_HOME"/ferrywing-share/logs/*.log)"
three_uploaded() { [ "$(uploaded | wc -l)" -eq 3 ]; }
wait_for 60 three_uploaded || fail "the stopped helper's folder did not reach the SSH peer: $(uploaded)"
[ "$(received "Many notes.zip")" -eq 1 ] || fail "the stopped helper's folder was not handed to the upload engine"

# More trickling bodies than the endpoint serves at once with the one it takes to make room, so that one always waits
# for a place; nothing signs them. The helper's version probe gives up after 2 s, and every body waiting before it
# takes a turn of making room: on a busy machine a long line of them outlasts the probe.
python3 "$client" bodies "$port" 34 "$work/stop-bodies" >"$work/bodies" 2>&1 &
background+=($!)
trickling() { [ "$(find "$TMPDIR" -path "*/Ferrywing-run-*/shared-*" -name ".trickle-*" | wc -l)" -ge 30 ]; }
wait_for "$patience" trickling || fail "the trickling bodies never held the endpoint's places: $(cat "$work/bodies")"
since() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'; }
start=$(date +%s.%N)
answer=$(python3 "$client" ask "$port" 'GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n')
[ "$answer" = "HTTP/1.1 200 OK" ] || fail "the version among trickling bodies was answered \"$answer\""
echo "among trickling bodies, the version was answered after $(since "$start") s"
start=$(date +%s.%N)
answer=$(post header right among-trickles.bin "$key" 2>&1) || answer="no answer: ${answer##*$'\n'}"
[ "$answer" = '{"success":true}' ] || fail "a signed upload among trickling bodies was answered \"$answer\""
echo "among trickling bodies, a signed upload was answered after $(since "$start") s"
head -c $((5 << 20)) /dev/urandom >"$work/items/shared-among-trickles.bin"
start=$(date +%s.%N)
FERRYWING_SHARE_CONNECTION=$key timeout "$patience" "$share" "$work/items/shared-among-trickles.bin" \
  >"$work/trickles-share.log" 2>&1 ||
  fail "ferrywing-share among trickling bodies: $(tail -q -n 5 "$work/trickles-share.log" \
    "$XDG_STATE_HOME"/ferrywing-share/logs/*.log)"
echo "among trickling bodies, the share helper was answered after $(since "$start") s"
touch "$work/stop-bodies"
five_uploaded() { [ "$(uploaded | wc -l)" -eq 5 ]; }
wait_for "$patience" five_uploaded || fail "the uploads among trickling bodies did not reach the SSH peer: $(uploaded)"
cmp -s "$work/items/shared-among-trickles.bin" "$upload_folder/shared-among-trickles.bin" ||
  fail "the file shared among trickling bodies differs on the server: $(uploaded)"
[ "$(received "trickle-.*")" -eq 0 ] || fail "an unsigned body was handed to the upload engine"

stop_program
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; end of the program log:"; tail -n 40 "$log"; exit 1; }
echo "share stream end-to-end: the streamed folder, the refused trailer and the header-signed body all behaved"
