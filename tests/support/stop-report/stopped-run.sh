#!/usr/bin/env bash
# A run that a failed command ends outside any check: it must say where. The failures before it, inside checks and
# command substitutions, end nothing and must not be told.
set -euo pipefail
# shellcheck source=../end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../end-to-end.sh"
start_run stop-report
found=$(grep -c anything /dev/null || true)
if ! grep -q anything /dev/null; then found=none; fi
wait_for 0 grep -q anything /dev/null || echo "a check failed as it should ($found)"
# The geometry of a window that is not there: nothing to read.
click_nowhere() { read -r _ < <(printf ''); }
click_nowhere
echo "not reached"
