#!/usr/bin/env bash
# The real program under Xvfb on a fresh profile: the welcome window shows at the first start (a screenshot goes
# to OUTPUT) and not at the second; the first start reads the keyring only once its endpoint listens. Exit 77
# (skipped) without Xvfb, xdotool or ImageMagick.
#   welcome-end-to-end.sh FERRYWING OUTPUT
set -euo pipefail
program=$1
output=$2

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools Xvfb xdotool import dbus-daemon
start_run welcome
mkdir -p "$output"
start_xvfb 1024x768x24
use_private_home
use_private_session_bus
log="$work/ferrywing.log"

# Whether the welcome window is on the screen.
welcome_shown() { find_windows --onlyvisible --name '^Welcome to Ferrywing$' >/dev/null; }

start_launched "$program"
if wait_for 20 welcome_shown; then
  import -window root "$output/welcome-window.png"
  echo "screenshot: $output/welcome-window.png"
else
  fail "no welcome window at the first start"
fi
# The keyring is read once the launch is over, not while the start runs: this bus has no Secret Service, so the sync's
# read logs its failure, after the endpoint's line.
wait_for 60 grep -q 'Keychain read' "$log" || fail "the sync did not read the keyring"
first_lines=$(grep -m 2 -E 'Interface listening|Keychain read' "$log")
[[ $first_lines == *"Interface listening"*$'\n'*"Keychain read"* ]] ||
  fail "the keyring was read before the endpoint listened: $first_lines"
stop_program

# The welcome window comes before the endpoint in the launch. The note composer, opened once the launch is over, is
# mapped after any window the launch opened.
start_launched "$program"
wait_for 60 grep -q 'Interface listening' "$log" || fail "the second start did not finish its launch"
timeout 10 "$program" --command composeNoteShortcut || fail "the note composer was not asked for"
wait_for "$patience" window_shown "Compose Note" || fail "the note composer did not open"
welcome_shown && fail "the welcome window showed again"
stop_program

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; program log:"; cat "$log"; exit 1; }
echo "welcome end-to-end: all checks passed"
