#!/usr/bin/env bash
# The real program's endpoint on 127.0.0.1:34344, under Xvfb, against other local accounts and slow clients:
#  - another account (made by the run, removed at its end) gets no answer, and 300 of its connections sending a
#    byte a second do not keep the user's own requests from being answered; its refused connections take a line or
#    two of the log, not one each;
#  - another account that holds the port on ::1 alone does not keep the endpoint from 127.0.0.1, and the log names it;
#  - the user's own client on an IPv6 socket, through the IPv4-mapped address, is served;
#  - the user's own connections that send their request head a byte a second are ended after the head's deadline,
#    so they cannot hold every connection the endpoint serves at once; 300 of them, each made again once ended, do
#    not keep a signed upload from being answered;
#  - a request with two Host fields, a Host port out of range, two Content-Length fields or a Content-Length beside
#    chunked transfer coding is answered 400.
# Exit 77 (skipped) unless run as root (to make the account) with Xvfb, trayer, xdotool and python3.
#   endpoint-end-to-end.sh FERRYWING
set -euo pipefail
program=$1
client="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/local-client.py"
port=34344

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools Xvfb trayer xdotool python3 useradd userdel runuser
[ "$(id -u)" -eq 0 ] || { echo "needs root to make another account: skipping"; exit 77; }
if python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), timeout=1)" 2>/dev/null; then
  echo "another program holds port $port: skipping"
  exit 77
fi
start_run endpoint
# The other account's listener and the trickling connections end once their files exist, in a folder it can look into.
signals=$(mktemp -d /tmp/ferrywing-endpoint-XXXXXX)
leftovers+=("$signals")
chmod 755 "$signals"
readable_copy "$client"
other_client=$REPLY
other="fw-e2e-$$"
useradd --no-create-home --shell /usr/sbin/nologin "$other"
trap 'touch "$signals"/stop-ipv6 "$signals"/stop-trickle 2>/dev/null; userdel "$other" 2>/dev/null || true; end_run' EXIT
start_display_and_home 1024x768
# The system's own interpreter: the one first on root's path may live in a folder other accounts cannot enter.
runuser -u "$other" -- /usr/bin/python3 "$other_client" serve "$port" "$signals/stop-ipv6" ::1 >"$work/other-ipv6" 2>&1 &
background+=($!)
wait_for "$patience" grep -q listening "$work/other-ipv6" || fail "the other account's listener on ::1 did not start"
# Else D-Bus starts a bus for the display, whose portals mount a file system in the run's folder.
use_private_session_bus
log="$work/ferrywing.log"
start_launched "$program"
wait_for "$patience" grep -q "Interface listening on port $port" "$log" || { cat "$log"; echo "the endpoint did not start"; exit 1; }

grep -q "Port $port on ::1 is held by the account \"$other\"" "$log" ||
  fail "the log does not name the account that holds the port on ::1"
touch "$signals/stop-ipv6"

ask() { python3 "$client" ask "$port" "$1"; }
ask_as_other() { runuser -u "$other" -- /usr/bin/python3 "$other_client" ask "$port" "$1"; }
status_request='GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n'

[ "$(ask "$status_request")" = "HTTP/1.1 200 OK" ] || fail "the user's own status request was not answered"
answer=$(python3 "$client" ask "$port" "$status_request" ::ffff:127.0.0.1)
[ "$answer" = "HTTP/1.1 200 OK" ] || fail "the user's own client through an IPv4-mapped address: $answer"
answer=$(ask_as_other "$status_request")
[ "$answer" = closed ] || fail "another account was answered: $answer"
grep -q "not from a program of this user" "$log" || fail "the refused connection was not logged"

# Another account holds as many connections as it can, until the user's requests have been answered.
held=$(mktemp -u /tmp/ferrywing-held-XXXXXX)  # where the other account sees it
leftovers+=("$held")
runuser -u "$other" -- /usr/bin/python3 "$other_client" hold "$port" 300 15 "$held" >"$work/other-hold" &
background+=($!)
wait_for "$patience" grep -q holding "$work/other-hold" || fail "the other account's connections were not made"
for round in 1 2 3; do
  answer=$(ask "$status_request")
  [ "$answer" = "HTTP/1.1 200 OK" ] || fail "round $round: the user's request under another account's hold: $answer"
done
grep -q open= "$work/other-hold" && fail "the other account's hold ended before the user's requests were made"
touch "$held"
wait_for "$patience" grep -q open= "$work/other-hold" || fail "the other account's hold did not end"
grep -q "open=0 " "$work/other-hold" || fail "another account kept connections: $(cat "$work/other-hold")"
refusal_lines=$(grep -c "not from a program of this user" "$log" || true)
[ "$refusal_lines" -ge 1 ] || fail "the refused connections were not logged"
[ "$refusal_lines" -le 2 ] || fail "301 refused connections took $refusal_lines lines of the log"

# The user's own slow clients, more than the endpoint serves at once, are ended once their heads are overdue.
python3 "$client" hold "$port" 40 26 >"$work/own-hold" &
background+=($!)
wait_for "$patience" grep -q "^ended" "$work/own-hold" || fail "no slow connection was ended"
answer=$(ask "$status_request")
[ "$answer" = "HTTP/1.1 200 OK" ] || fail "a request after the head's deadline of the slow ones: $answer"
wait_for "$patience" grep -q open= "$work/own-hold" || fail "the own hold did not end"
grep -q "open=0 " "$work/own-hold" || fail "slow connections were kept: $(cat "$work/own-hold")"

# The user's own connections trickling their heads, made again as soon as they are ended, hold every place over and
# over; a signed upload still gets its answer.
python3 "$client" trickle "$port" 300 "$signals/stop-trickle" >"$work/own-trickle" &
background+=($!)
wait_for 60 grep -q trickling "$work/own-trickle" || fail "the trickling connections were not made"
shared_key=$(python3 -c 'import plistlib, sys; print(plistlib.load(open(sys.argv[1], "rb"))["localEndpointSharedKey"])' \
  "$XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist")
answer=$(python3 "$client" post "$port" "$shared_key" chunked right trickled.bin "" 2>&1) || answer="no answer: ${answer##*$'\n'}"
[ "$answer" = '{"success":true}' ] || fail "a signed upload among trickling connections was answered \"$answer\""
touch "$signals/stop-trickle"

for fields in 'Host: evil.test\r\nHost: 127.0.0.1\r\n' 'Host: 127.0.0.1:99999\r\n' \
  'Host: 127.0.0.1\r\nContent-Length: 3\r\nContent-Length: 5\r\n\r\nabcde' \
  'Host: 127.0.0.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n3\r\nabc\r\n0\r\n'; do
  answer=$(ask "POST /upload HTTP/1.1\r\n$fields\r\n")
  [ "$answer" = "HTTP/1.1 400 Bad Request" ] || fail "$fields: $answer"
done

stop_program
echo "$failures failure(s)"
[ "$failures" -eq 0 ]
