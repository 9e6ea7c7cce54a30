#!/usr/bin/env bash
# The share helper and the real program under Xvfb while another account (made by the run, removed at its end) took
# the endpoint's port 127.0.0.1:34344 first:
#  - the program tells the user in an alert that the port stays taken, and by whom;
#  - ferrywing-share says that another program holds the port and sends it nothing: no connection reaches the
#    other account's listener, so neither a request for the connections nor the private file;
#  - once the other account lets go of the port, the program takes it and the helper reaches the program.
# Exit 77 (skipped) unless run as root (to make the account) with Xvfb, trayer, xdotool, ImageMagick and python3.
#   share-port-end-to-end.sh FERRYWING FERRYWING_SHARE OUTPUT
set -euo pipefail
program=$1
share_program=$2
output=$3
client="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/local-client.py"
port=34344

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools Xvfb trayer xdotool import python3 useradd userdel runuser
[ "$(id -u)" -eq 0 ] || { echo "needs root to make another account: skipping"; exit 77; }
if python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), timeout=1)" 2>/dev/null; then
  echo "another program holds port $port: skipping"
  exit 77
fi
start_run share-port
mkdir -p "$output"
readable_copy "$client"
other_client=$REPLY
# The other account's listener ends once this file exists, in a folder it can look into.
signals=$(mktemp -d /tmp/ferrywing-share-port-XXXXXX)
leftovers+=("$signals")
chmod 755 "$signals"
other="fw-e2e-$$"
useradd --no-create-home --shell /usr/sbin/nologin "$other"
trap 'touch "$signals/stop"; userdel "$other" 2>/dev/null || true; end_run' EXIT
start_display_and_home 1024x768
# Else D-Bus starts a bus for the display, whose portals mount a file system in the run's folder.
use_private_session_bus
log="$work/ferrywing.log"

# The system's own interpreter: the one first on root's path may live in a folder other accounts cannot enter.
runuser -u "$other" -- /usr/bin/python3 "$other_client" serve "$port" "$signals/stop" >"$work/other-listener" 2>&1 &
background+=($!)
wait_for 10 grep -q listening "$work/other-listener" || { cat "$work/other-listener"; echo "the other listener did not start"; exit 1; }

# The welcome window is marked as seen, so the only window that can open is the alert.
mkdir -p "$XDG_CONFIG_HOME/Ferrywing"
python3 -c 'import plistlib, sys; plistlib.dump({"WelcomeFerrywing4Seen": True}, open(sys.argv[1], "wb"), fmt=plistlib.FMT_BINARY)' \
  "$XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist"
start_launched "$program"
wait_for "$patience" grep -q "Failed to launch interface" "$log" || fail "the taken port was not noticed"
if wait_for 40 alert_shown; then
  import -window root "$output/share-port-taken-alert.png"
  echo "screenshot: $output/share-port-taken-alert.png"
else
  fail "no alert told the user that the port stays taken"
fi
grep -q "Port $port stays taken by the account with user id $(id -u "$other")" "$log" ||
  fail "the log does not name the account that holds the port"

# Runs the share helper as the user on a private file until it shows the text given, with its output in $1.log.
share_until() {
  local name=$1 text=$2 pid
  # The helper logs to its log file alone, which each run starts afresh.
  rm -rf "$XDG_STATE_HOME/ferrywing-share"
  FERRYWING_SHARE_CONNECTION=FAKE "$share_program" "$work/private.txt" >"$work/$name.log" 2>&1 &
  pid=$!
  background+=("$pid")
  if wait_for 30 grep -rqF "$text" "$XDG_STATE_HOME/ferrywing-share/logs"; then
    cat "$XDG_STATE_HOME"/ferrywing-share/logs/*.log
    wait_for 10 find_windows --onlyvisible --pid "$pid" &&
      for window in $(find_windows --onlyvisible --pid "$pid"); do wait_settled "$window"; done
    import -window root "$output/$name.png"
    echo "screenshot: $output/$name.png"
  else
    fail "$name: the helper did not say \"$text\": $(tail -q -n 5 "$XDG_STATE_HOME"/ferrywing-share/logs/*.log)"
  fi
  kill "$pid" 2>/dev/null || true
}

echo "private words of the user" >"$work/private.txt"
share_until share-port-held "Another program holds Ferrywing's port $port"
if grep -q received "$work/other-listener"; then
  fail "the other account's listener was sent something: $(grep received "$work/other-listener")"
fi

touch "$signals/stop"
wait_for "$patience" grep -q "Interface listening on port $port" "$log" || fail "the program did not take the port once free"
share_until share-port-own "set up your first connection"

stop_program
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; program log:"; cat "$log"; exit 1; }
echo "share port end-to-end: all checks passed"
