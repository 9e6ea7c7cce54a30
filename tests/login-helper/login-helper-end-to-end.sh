#!/usr/bin/env bash
# Launch at login as a desktop does it, in a home and runtime folder of its own under Xvfb:
#  - the switch writes the autostart entry; `gio launch` runs its Exec line with Ferrywing stopped, and exactly one
#    Ferrywing runs afterwards;
#  - running the entry again starts nothing; switching off removes the entry.
# Exit 77 (skipped) without Xvfb or gio.
#   login-helper-end-to-end.sh LOGIN_SWITCH HELPER FERRYWING
set -euo pipefail
switch=$1
helper=$(readlink -f "$2")
program=$(readlink -f "$3")

for tool in Xvfb gio; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: skipping"; exit 77; }
done

work=$(mktemp -d /tmp/ferrywing-login-XXXXXX)
background=()
cleanup() {
  for pid in "${background[@]}" $(ours "$program"); do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

# The processes of this run that execute the given program: other runs on this machine have other markers.
ours() {
  local process
  for process in /proc/[0-9]*; do
    [ "$(readlink "$process/exe" 2>/dev/null)" = "$1" ] || continue
    tr '\0' '\n' <"$process/environ" 2>/dev/null | grep -qxF "FW_LOGIN_TEST_RUN=$work" && echo "${process#/proc/}"
  done
  return 0
}

count() {
  ours "$1" | wc -l
}

# For wait_for, which runs a command again on each try.
count_is_at_least() {
  [ "$(count "$1")" -ge "$2" ]
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
background+=($!)
wait_for 10 test -s "$work/display" || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(cat "$work/display")"

home="$work/home"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
export XDG_STATE_HOME="$home/.local/state" XDG_CACHE_HOME="$home/.cache" TMPDIR="$work/tmp"
export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb FW_LOGIN_TEST_RUN="$work"
unset DBUS_SESSION_BUS_ADDRESS
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$TMPDIR"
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
  wait_for 20 helper_ended_after "$before" || fail "the helper did not end"
}

"$switch" "$helper" on || fail "the switch did not turn on"
[ -f "$entry" ] || { echo "FAIL: no autostart entry at $entry"; exit 1; }
cat "$entry"

# Ferrywing stopped: the helper starts it, once.
: >"$log"
run_entry
wait_for 20 count_is_at_least "$program" 1 || fail "the helper started no Ferrywing"
wait_for 20 bash -c "ls '$XDG_RUNTIME_DIR' | grep -q '^net.quorvo.Ferrywing-'" || fail "Ferrywing did not take its instance"
[ "$(count "$program")" -eq 1 ] || fail "$(count "$program") Ferrywing processes run instead of one"
grep -qE "(^|[] ])Launching $program\$" "$log" || fail "the helper did not log \"Launching $program\""

# Ferrywing running: the helper starts nothing.
run_entry
[ "$(count "$program")" -eq 1 ] || fail "$(count "$program") Ferrywing processes run after the second start"
[ "$(grep -c 'Ferrywing 4 is already running' "$log")" -eq 1 ] || fail "the second run did not find Ferrywing"
[ "$(grep -c 'Launching ' "$log")" -eq 1 ] || fail "the second run launched again"

"$switch" "$helper" off || fail "the switch did not turn off"
[ ! -e "$entry" ] || fail "the entry is still there after switching off"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; helper log:"; cat "$log"; exit 1; }
echo "login helper end-to-end: all checks passed"
