#!/usr/bin/env bash
# Launch at login as a desktop does it, in a home and runtime folder of its own under Xvfb:
#  - the switch writes the autostart entry; `gio launch` runs its Exec line with Ferrywing stopped, and exactly one
#    Ferrywing runs afterwards;
#  - running the entry again starts nothing, even while Ferrywing is too busy to answer; switching off removes the
#    entry.
# Exit 77 (skipped) without Xvfb or gio.
#   login-helper-end-to-end.sh LOGIN_SWITCH HELPER FERRYWING
set -euo pipefail
switch=$1
helper=$(readlink -f "$2")
program=$(readlink -f "$3")

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools Xvfb gio dbus-daemon
start_run login
# The Ferrywing the helper starts is no child of this script.
cleanup() {
  for pid in $(ours "$program"); do kill "$pid" 2>/dev/null || true; done
  end_run
}
trap cleanup EXIT

# The processes of this run that execute the given program: other runs on this machine have other markers.
ours() {
  processes_running "$1" "FW_LOGIN_TEST_RUN=$work"
}

count() {
  ours "$1" | wc -l
}

# For wait_for, which runs a command again on each try.
count_is_at_least() {
  [ "$(count "$1")" -ge "$2" ]
}

start_xvfb 1024x768x24
use_private_home
export XDG_RUNTIME_DIR="$work/runtime" FW_LOGIN_TEST_RUN="$work"
use_private_session_bus
mkdir -m 0700 "$XDG_RUNTIME_DIR"
entry="$XDG_CONFIG_HOME/autostart/net.quorvo.Ferrywing4Helper.desktop"
log="$work/helper.log"

helper_runs() {
  grep -c 'Ferrywing 4 Launch Helper end' "$log" || true
}

helper_ended_after() {
  [ "$(helper_runs)" -gt "$1" ] && [ "$(count "$helper")" -eq 0 ]
}

# Runs the entry as a desktop does at login and waits until this run of the helper has ended.
run_entry() {
  local before
  before=$(helper_runs)
  gio launch "$entry" >>"$log" 2>&1 || fail "gio could not launch $entry"
  wait_for "$patience" helper_ended_after "$before" || fail "the helper did not end"
}

"$switch" "$helper" on || fail "the switch did not turn on"
[ -f "$entry" ] || { echo "FAIL: no autostart entry at $entry"; exit 1; }
cat "$entry"

# Ferrywing stopped: the helper starts it, once.
: >"$log"
run_entry
wait_for "$patience" count_is_at_least "$program" 1 || fail "the helper started no Ferrywing"
# Its socket, not the lock file it takes first: until the socket listens, nothing can find it.
wait_for "$patience" bash -c "find '$XDG_RUNTIME_DIR' -maxdepth 1 -type s -name 'net.quorvo.Ferrywing-*' | grep -q ." ||
  fail "Ferrywing did not take its instance"
[ "$(count "$program")" -eq 1 ] || fail "$(count "$program") Ferrywing processes run instead of one"
grep -qE "(^|[] ])Launching $program\$" "$log" || fail "the helper did not log \"Launching $program\""

# Ferrywing running: the helper starts nothing.
run_entry
[ "$(count "$program")" -eq 1 ] || fail "$(count "$program") Ferrywing processes run after the second start"
[ "$(grep -c 'Ferrywing 4 is already running' "$log")" -eq 1 ] || fail "the second run did not find Ferrywing"
[ "$(grep -c 'Launching ' "$log")" -eq 1 ] || fail "the second run launched again"

# Ferrywing too busy to answer (stopped here): the helper still starts nothing.
busy=$(ours "$program" | head -n 1)
kill -STOP "$busy"
run_entry
kill -CONT "$busy"
[ "$(count "$program")" -eq 1 ] || fail "$(count "$program") Ferrywing processes run after a start beside a busy one"
[ "$(grep -c 'Launching ' "$log")" -eq 1 ] || fail "the run beside a busy Ferrywing launched another"

"$switch" "$helper" off || fail "the switch did not turn off"
[ ! -e "$entry" ] || fail "the entry is still there after switching off"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; helper log:"; cat "$log"; exit 1; }
echo "login helper end-to-end: all checks passed"
