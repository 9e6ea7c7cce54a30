#!/usr/bin/env bash
# Configures and builds into build/ (or $FERRYWING_BUILD_DIR) with Ninja and ccache; FERRYWING_BUILD_TARGET builds one target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${FERRYWING_BUILD_DIR:-$root/build}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ferrywing-ccache}
# Paths inside the checkout are hashed relative to it, and the build folder not at all: another clone or worktree
# hits the same cache even though debug info names the folder it was built in.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
# Compiled resources carry their files' modification times, which are new in every clone; one fixed time lets
# their compiles hit the cache too.
export QT_RCC_SOURCE_DATE_OVERRIDE=${QT_RCC_SOURCE_DATE_OVERRIDE:-1}

# Debian 12's libssh2 cannot sign with RSA keys as current servers require: the build uses its own, built for the
# user who builds (not for root, who may have run install-deps.sh for them).
"$root/scripts/build-libssh2.sh"

# Configured when the options given now (tests on or off, sanitizers) differ from the last ones; Ninja configures
# again by itself when a CMake file has changed.
options=(-G Ninja -DCMAKE_BUILD_TYPE=${FERRYWING_BUILD_TYPE:-RelWithDebInfo}
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache "$@")
configured=$build_dir/.configured-with
if [ ! -f "$build_dir/build.ninja" ] || [ "$(cat "$configured" 2>/dev/null)" != "${options[*]}" ]; then
  cmake -S "$root" -B "$build_dir" "${options[@]}" >/dev/null
  printf '%s' "${options[*]}" >"$configured"
fi
cmake --build "$build_dir" --parallel "$(nproc)" ${FERRYWING_BUILD_TARGET:+--target "$FERRYWING_BUILD_TARGET"}
