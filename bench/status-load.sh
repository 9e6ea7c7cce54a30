#!/usr/bin/env bash
# GET /status of the local endpoint under 50 concurrent connections (ab, a new connection per request), in rounds
# of 5,000 requests; prints min/median/max over the rounds of the median and the 99th percentile in milliseconds.
# Needs a build with FERRYWING_TESTS=ON: FERRYWING_BUILD_DIR=... bench/status-load.sh [rounds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/build-folder.sh
source "$root/bench/build-folder.sh"
rounds=${1:-5}
# shellcheck source=bench/timing.sh
source "$root/bench/timing.sh"

work=$(mktemp -d /tmp/ferrywing-bench-XXXXXX)
export XDG_CONFIG_HOME="$work/config" TMPDIR="$work"
coproc endpoint { "$build_dir/bench/endpoint_receive" 2>"$work/endpoint.log"; }
# shellcheck disable=SC2154 # set by coproc
trap 'kill "$endpoint_PID" 2>/dev/null || true; rm -rf "$work"' EXIT
read -r port _ <&"${endpoint[0]}"

# The milliseconds within which the given share of the requests was served, from ab's table.
percentile() { awk -v p="$1%" '$1 == p { print $2 }' "$work/ab.txt"; }

medians=() p99s=()
for ((round = 0; round < rounds; round++)); do
  ab -q -n 5000 -c 50 "http://127.0.0.1:$port/status" >"$work/ab.txt"
  grep -q '^Failed requests: *0$' "$work/ab.txt" || { cat "$work/ab.txt" >&2; exit 1; }
  medians+=("$(percentile 50)") p99s+=("$(percentile 99)")
done
echo "GET /status, 50 connections, $rounds rounds of 5,000 requests (min/median/max over the rounds)"
echo "  median: $(spread "${medians[@]}") ms"
echo "  p99:    $(spread "${p99s[@]}") ms"
