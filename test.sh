#!/usr/bin/env bash
# Installs what is missing, builds, starts the test peers and runs every suite through CTest.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh" --test
# One build of the tests, under AddressSanitizer and UndefinedBehaviorSanitizer: objects deleted under their own
# handlers show up in every suite instead of as rare crashes.
"$root/scripts/build.sh" -DFERRYWING_TESTS=ON -DFERRYWING_SANITIZE=ON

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

build_dir=${FERRYWING_BUILD_DIR:-$root/build}
(cd "$build_dir" && ctest --output-on-failure --parallel "$(nproc)" "$@")

