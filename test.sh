#!/usr/bin/env bash
# Installs what is missing, builds, starts the test peers and runs every suite through CTest.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh" --test
"$root/scripts/check-format.sh"
"$root/scripts/build.sh" -DFERRYWING_TESTS=ON -DFERRYWING_SANITIZE=ON -DFERRYWING_WARNINGS_AS_ERRORS=ON

# Each peer script starts one server on loopback, exports where it listens and registers its own clean-up.
peer_folder=$(mktemp -d /tmp/ferrywing-peers-XXXXXX)
cleanups=()
on_exit() {
  for ((i = ${#cleanups[@]} - 1; i >= 0; i--)); do eval "${cleanups[i]}" || true; done
  rm -rf "$peer_folder"
}
trap on_exit EXIT
for peer in "$root"/tests/support/peers/*.sh; do
  [ -e "$peer" ] || continue
  # shellcheck source=/dev/null
  source "$peer"
done

# Every sanitized program, the real programs too, stops at its first finding with a symbolized
# stack; leaks are reported at exit. GCC 12's runtime reads some dynamic TLS blocks as an old glibc's
# header, and the leak check at exit then dies ("Tracer caught signal 11") now and then: it keeps out
# of __tls_get_addr.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1:abort_on_error=1:print_summary=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:abort_on_error=1:print_stacktrace=1}

# The peers were started: a suite that finds one of them missing fails instead of skipping (tests/support/TestPeers.h,
# tests/support/end-to-end.sh).
export FW_TEST_PEERS_REQUIRED=1

build_dir=${FERRYWING_BUILD_DIR:-$root/build}
(cd "$build_dir" && ctest --output-on-failure --parallel "$(nproc)" "$@")

