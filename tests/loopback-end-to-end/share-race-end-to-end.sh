#!/usr/bin/env bash
# ferrywing-share under Xvfb while the endpoint's port 127.0.0.1:34344 changes hands between its requests: a
# listener of the user's answers the version and connection requests and lets go of the port a while later, and
# another account (made by the run, removed at its end) takes the port as soon as it is free. For each delay across
# the time the helper takes from its check of the port to its upload's connection:
#  - the other account gets not a byte of the upload on any connection it takes;
#  - the helper says in its window that the file was not shared (or that Ferrywing is not there, when the port was
#    free at its upload), and exits non-zero once closed.
# Exit 77 (skipped) unless run as root (to make the account) with Xvfb, xdotool, ImageMagick and python3.
#   share-race-end-to-end.sh FERRYWING_SHARE OUTPUT
set -euo pipefail
share_program=$1
output=$2
client="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/local-client.py"
port=34344

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools Xvfb xdotool import python3 useradd userdel runuser
[ "$(id -u)" -eq 0 ] || { echo "needs root to make another account: skipping"; exit 77; }
if python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), timeout=1)" 2>/dev/null; then
  echo "another program holds port $port: skipping"
  exit 77
fi
start_run share-race
mkdir -p "$output"
readable_copy "$client"
other_client=$REPLY
signals=$(mktemp -d /tmp/ferrywing-share-race-XXXXXX)
leftovers+=("$signals")
chmod 755 "$signals"
other="fw-e2e-$$"
useradd --no-create-home --shell /usr/sbin/nologin "$other"
trap 'touch "$signals"/stop-*; userdel "$other" 2>/dev/null || true; end_run' EXIT
start_display_and_home 1024x768
echo "private words of the user" >"$work/private.txt"
failed_text="nothing was shared|Another program holds|Please start Ferrywing"

for delay in 0 20 40 80 130; do
  python3 "$client" handoff "$port" "$delay" >"$work/own-$delay" 2>&1 &
  background+=($!)
  wait_for "$patience" grep -q listening "$work/own-$delay" || { fail "$delay ms: the user's listener did not start"; continue; }
  # The system's own interpreter: the one first on root's path may live in a folder other accounts cannot enter.
  runuser -u "$other" -- /usr/bin/python3 "$other_client" serve "$port" "$signals/stop-$delay" >"$work/other-$delay" 2>&1 &
  other_pid=$!
  background+=("$other_pid")
  # Its log, in a folder of this run's, holds what it did; the terminal it was started from hears none of it.
  helper_log="$work/state-$delay/ferrywing-share/logs"
  XDG_STATE_HOME="$work/state-$delay" FERRYWING_SHARE_CONNECTION=FAKE "$share_program" "$work/private.txt" \
    >"$work/share-$delay.log" 2>&1 &
  pid=$!
  background+=("$pid")
  # A connection reset in the queue of the listener that let go is given up after the upload's 60 s time-out.
  if wait_for 90 grep -rqE "$failed_text" "$helper_log"; then
    if [ "$delay" = 40 ]; then
      for window in $(find_windows --onlyvisible --pid "$pid"); do wait_settled "$window"; done
      import -window root "$output/share-race-refused.png"
      echo "screenshot: $output/share-race-refused.png"
    fi
    window=$(find_windows --onlyvisible --pid "$pid" | head -n 1) || true
    if [ -n "$window" ]; then
      timeout "$patience" xdotool windowfocus --sync "$window" key Escape ||
        fail "$delay ms: the helper's window did not take the focus"
    else
      fail "$delay ms: the helper's window is not shown"
      kill "$pid"
    fi
    status=0
    wait "$pid" || status=$?
    [ "$status" -ne 0 ] || fail "$delay ms: the helper exited 0 without handing the file over"
  elif kill -0 "$pid" 2>/dev/null; then
    fail "$delay ms: the helper did not say that nothing was shared: $(tail -q -n 3 "$helper_log"/*.log)"
    kill "$pid"
  else
    wait "$pid" && fail "$delay ms: the helper said it handed the file over: $(tail -q -n 3 "$helper_log"/*.log)"
  fi
  if grep -qE "Share helper|Host App|Share Extension" "$work/share-$delay.log"; then
    fail "$delay ms: the helper wrote its log to the terminal: $(head -n 3 "$work/share-$delay.log")"
  fi
  # The other listener reports each connection once it ends, and has ended all once it is gone.
  touch "$signals/stop-$delay"
  wait "$other_pid" || true
  if grep -q "received [1-9]" "$work/other-$delay"; then
    fail "$delay ms: the other account was sent $(grep "received [1-9]" "$work/other-$delay")"
  fi
  # The port is free again before the next delay.
  python3 -c "import socket; socket.create_server(('127.0.0.1', $port)).close()" 2>/dev/null ||
    wait_for "$patience" python3 -c "import socket; socket.create_server(('127.0.0.1', $port)).close()"
done

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "share race end-to-end: the other account got nothing at any delay"
