# shellcheck shell=bash
# The timing helpers of the benchmark scripts, sourced by common.sh and by the benchmarks that start no upload peer.

# Prints the seconds the command takes.
seconds_of() {
  local start end
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

# Runs the command and prints the seconds from its start until a text containing $1 is on the X clipboard. The
# watcher (bench/clipboard_wait, from $build_dir) is woken by the X server and ready before the clock starts: polling
# the clipboard took CPU from the programs being timed. It waits copy_wait_seconds at most (120 when unset).
#   seconds_until_copied TEXT COMMAND...
# shellcheck disable=SC2154 # build_dir is set by the scripts that time the program
seconds_until_copied() {
  local text=$1 watch line start
  shift
  exec {watch}< <("$build_dir/bench/clipboard_wait" "$text" "${copy_wait_seconds:-120}")
  if ! read -r -u "$watch" line || [ "$line" != ready ]; then return 1; fi
  start=$(date +%s.%N)
  "$@"
  if ! read -r -u "$watch" line || [ "$line" != copied ]; then return 1; fi
  exec {watch}<&-
  awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.3f", b - a }'
}

best() { printf '%s\n' "$@" | sort -g | head -1; }

worst() { printf '%s\n' "$@" | sort -g | tail -1; }

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# "min/median/max" of the figures given, to three decimals.
spread() { spread_as %.3f "$@"; }

# "min/median/max" of the figures given, each printed in the printf format $1.
spread_as() {
  local format=$1
  shift
  # shellcheck disable=SC2059 # the format is the caller's
  printf "$format/$format/$format" "$(best "$@")" "$(median "$@")" "$(worst "$@")"
}

# Per run, ours divided by the anchor of the same run: alternating runs share the load of the moment.
ratios() {
  local -n ours_of=$1 anchor_of=$2
  local i
  for i in "${!ours_of[@]}"; do ratio "${ours_of[i]}" "${anchor_of[i]}"; done
}

# One line per measured tool: min/median/max seconds, and against the anchor the min/median/max of the per-run
# ratios. Arguments: label, the name of its array of seconds, the name of the anchor's array (empty for the anchor).
report() {
  local label=$1 name=$2 anchor=${3:-}
  local -n times=$name
  if [ -z "$anchor" ]; then
    printf '%-26s %s s (min/median/max of %d)\n' "$label" "$(spread "${times[@]}")" "${#times[@]}"
  else
    # shellcheck disable=SC2046 # one word per ratio
    printf '%-26s %s s  ratio %sx\n' "$label" "$(spread "${times[@]}")" "$(spread $(ratios "$name" "$anchor"))"
  fi
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }
