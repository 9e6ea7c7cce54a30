#!/usr/bin/env bash
# The real program under Xvfb on a fresh profile: the welcome window shows at the first start (a screenshot goes
# to OUTPUT) and not at the second. Exit 77 (skipped) without Xvfb, xdotool or ImageMagick.
#   welcome-end-to-end.sh FERRYWING OUTPUT
set -euo pipefail
program=$1
output=$2

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools Xvfb xdotool import
start_run welcome
mkdir -p "$output"
start_xvfb 1024x768x24
use_private_home
unset DBUS_SESSION_BUS_ADDRESS
log="$work/ferrywing.log"

# Starts the program and gives its window time to show.
start() {
  start_launched "$program"
  sleep 1.5
}

start
if xdotool search --onlyvisible --name '^Welcome to Ferrywing$' >/dev/null; then
  import -window root "$output/welcome-window.png"
  echo "screenshot: $output/welcome-window.png"
else
  fail "no welcome window at the first start"
fi
stop_program

start
xdotool search --onlyvisible --name '^Welcome to Ferrywing$' >/dev/null && fail "the welcome window showed again"
stop_program

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; program log:"; cat "$log"; exit 1; }
echo "welcome end-to-end: all checks passed"
