# shellcheck shell=bash
# Sets build_dir to the build the benchmarks time: the test targets (peers, probes, seeders) built plainly, since
# ./test.sh builds them under the sanitizers. Made or brought up to date in build-bench/; FERRYWING_BUILD_DIR names
# a ready build with FERRYWING_TESTS=ON instead. Needs root set to the checkout.
# shellcheck disable=SC2034,SC2154 # root is set and build_dir read by the script that sources this
if [ -n "${FERRYWING_BUILD_DIR:-}" ]; then
  build_dir=$FERRYWING_BUILD_DIR
else
  build_dir=$root/build-bench
  FERRYWING_BUILD_DIR=$build_dir "$root/scripts/build.sh" -DFERRYWING_TESTS=ON -DFERRYWING_SANITIZE=OFF >&2
fi
