#!/usr/bin/env bash
# Builds Ferrywing and starts it; arguments are files to upload.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DFERRYWING_TESTS=OFF -DFERRYWING_SANITIZE=OFF
exec "${FERRYWING_BUILD_DIR:-$root/build}/app/ferrywing" "$@"
