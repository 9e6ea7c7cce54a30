# shellcheck shell=bash
# The rows of bench/run-all.sh's table. A benchmark with a goal adds its rows to the file BENCH_TABLE names when that
# is set (run-all.sh sets it for the benchmarks it runs): what was measured, the process of ours it times (as a user
# starts it), our figures, the other tool's, the per-run ratios, the goal and whether it is met. Every figure carries
# its unit: s, ms, MB or x for a ratio. Sourced with root set to the checkout.
# shellcheck source=bench/timing.sh disable=SC2154 # root is set by the script that sources this
source "$root/bench/timing.sh"

# Prints the columns given as one line of the table.
table_line() { printf '%-47s %-25s %-22s %-22s %-21s %-11s %s\n' "$@"; }

table_row() {
  [ -z "${BENCH_TABLE:-}" ] || table_line "$@" >>"$BENCH_TABLE"
}

# A row with figures times our program, never a harness hosting one of its classes: the process named is one of ours.
timed_on_program() {
  case $1 in
    *ferrywing*) ;;
    *) echo "the row \"$2\" names no process of ours it times: \"$1\"" >&2; return 1 ;;
  esac
}

# "met" when figure $1 is at most goal $2, else "NOT met".
met() { awk -v figure="$1" -v goal="$2" 'BEGIN { print (figure <= goal) ? "met" : "NOT met" }'; }

# A row judged by the median of the per-run ratios of our seconds to the other tool's of the same run: label, the
# process timed, goal (the largest ratio allowed), the names of the arrays of our seconds and of the other tool's.
ratio_row() {
  timed_on_program "$2" "$1" || return 1
  local label=$1 timed=$2 goal=$3 ours_name=$4 theirs_name=$5 per_run
  local -n ours_seconds=$ours_name theirs_seconds=$theirs_name
  per_run=$(ratios "$ours_name" "$theirs_name")
  # shellcheck disable=SC2086 # one word per ratio
  table_row "$label" "$timed" "$(spread "${ours_seconds[@]}") s" "$(spread "${theirs_seconds[@]}") s" \
    "$(spread $per_run)x" "<= ${goal}x" "$(met "$(median $per_run)" "$goal")"
}

# A row of figures with a goal in their own unit, met when the largest of them is within it: label, the process
# timed, unit, goal, the figures (one or min/median/max of several).
absolute_row() {
  timed_on_program "$2" "$1" || return 1
  local label=$1 timed=$2 unit=$3 goal=$4 shown
  shift 4
  if [ $# -eq 1 ]; then shown=$1; else shown=$(spread_as %.1f "$@"); fi
  table_row "$label" "$timed" "$shown $unit" - - "<= $goal $unit" "$(met "$(worst "$@")" "$goal")"
}
