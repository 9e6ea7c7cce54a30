#!/usr/bin/env bash
# Runs what CI runs and then shows where its time went: the set-up, build and suite times (wall and CPU), the
# slowest compile and link steps and the slowest suites. CI has 90 minutes, possibly on two cores; a change that
# takes this past FERRYWING_CI_BUDGET_MINUTES (45) is flagged here before it lands. Arguments go to ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${FERRYWING_BUILD_DIR:-$root/build}
budget_minutes=${FERRYWING_CI_BUDGET_MINUTES:-45}
report=$(mktemp /tmp/ferrywing-ci-budget-XXXXXX)
trap 'rm -f "$report"' EXIT

# Appends "LABEL WALL CPU" in seconds to the report; the command's own output goes where it would.
timed() {
  local label=$1
  shift
  local TIMEFORMAT="$label %0R %0U %0S"
  { time "$@" 2>&3; } 3>&2 2>>"$report"
}

status=0
timed set-up "$root/scripts/install-deps.sh" --test
timed build "$root/scripts/build.sh" -DFERRYWING_TESTS=ON -DFERRYWING_SANITIZE=ON -DFERRYWING_WARNINGS_AS_ERRORS=ON
timed suites "$root/test.sh" "$@" || status=$?

echo
echo "== CI time ($(nproc) cores; CPU seconds / cores is the time on an idle machine of that size)"
awk -v budget="$budget_minutes" '
  { cpu = $3 + $4; printf "%-8s %6d s wall %7d s CPU\n", $1, $2, cpu; wall += $2 }
  END {
    printf "%-8s %6d s wall (%.1f of %d minutes)\n", "total", wall, wall / 60, budget
    if (wall > budget * 60) print "OVER BUDGET: look at the slowest steps below before landing this change."
  }' "$report"

# .ninja_log holds every build since the folder was made; the newest line per output is the one that counts. A step
# with several outputs is listed under each, the ones in the build folder also by absolute path: those are left out.
# The lists are cut with sed, which reads to the end: head would leave sort writing into a closed pipe, and
# pipefail would end the script with SIGPIPE's status although every suite passed.
echo
echo "== Slowest build steps (seconds)"
awk -F'\t' '!/^#/ && $4 !~ /^\// { took[$4] = ($2 - $1) / 1000 } END { for (o in took) printf "%7.1f  %s\n", took[o], o }' \
  "$build_dir/.ninja_log" | sort -rn | sed -n 1,10p |
  while read -r seconds output; do
    # A batch object names its batch file; show the sources compiled in it.
    batch=$(sed -n 's|^\(.*\)/CMakeFiles/\([^/]*\)\.dir/\(.*_batches/batch-[0-9]*\.cpp\)\.o$|\1/\3|p' <<<"$output")
    if [ -n "$batch" ] && [ -f "$build_dir/$batch" ]; then
      output="$batch: $(sed 's|^#include "\(.*\)"$|\1|' "$build_dir/$batch" | xargs -n1 basename | paste -sd' ')"
    fi
    printf "%7s  %s\n" "$seconds" "$output"
  done

echo
echo "== Slowest suites (seconds)"
awk '/^[0-9]+\/[0-9]+ Test: / { name = $3 } /^Test time =/ { printf "%7.1f  %s\n", $4, name }' \
  "$build_dir/Testing/Temporary/LastTest.log" | sort -rn | sed -n 1,10p
exit "$status"
