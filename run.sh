#!/usr/bin/env bash
# Builds Ferrywing and starts it; arguments are files to upload.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build_dir=${FERRYWING_BUILD_DIR:-$root/build}
# The packages are checked again only once the set-up script has changed, so that a running Ferrywing takes the
# files at once.
checked=$build_dir/.dependencies-checked
if [ ! -e "$checked" ] || [ "$root/scripts/install-deps.sh" -nt "$checked" ]; then
  "$root/scripts/install-deps.sh"
  mkdir -p "$build_dir" && touch "$checked"
fi
"$root/scripts/build.sh" -DFERRYWING_TESTS=OFF -DFERRYWING_SANITIZE=OFF
exec "$build_dir/app/ferrywing" "$@"
