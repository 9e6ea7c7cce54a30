# shellcheck shell=bash
# What the benchmarks of the real program share, sourced first by each with root set to the checkout: the script
# runs again in a network namespace of its own where it may (the program's endpoint port is fixed), else under the
# lock the real-program tests take; then the build folder, the table's rows and a scratch folder.
# shellcheck disable=SC2154 # root is set by the script that sources this
if [ -z "${FW_BENCH_INSIDE:-}" ]; then
  FW_BENCH_INSIDE=1 exec flock /tmp/ferrywing-real-program.lock sh "$root/tests/share/in-private-network.sh" "$0" "$@"
fi
# shellcheck source=bench/build-folder.sh
source "$root/bench/build-folder.sh"
# shellcheck source=bench/table.sh
source "$root/bench/table.sh"
# shellcheck source=bench/scratch.sh
source "$root/bench/scratch.sh"
