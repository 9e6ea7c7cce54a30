#!/usr/bin/env bash
# Builds Ferrywing without the tests (a release build in build-release/, or $FERRYWING_BUILD_DIR) and installs it
# into ~/.local, where the application menu finds it; root is needed only for the packages install-deps.sh adds.
#   scripts/install.sh              build and install into ~/.local
#   scripts/install.sh --deb        build and make the Debian package build-release/ferrywing_*.deb instead
#   scripts/install.sh --uninstall  remove the ~/.local install and the entries Ferrywing wrote for you
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${FERRYWING_BUILD_DIR:-$root/build-release}
prefix=$HOME/.local
# The package installs below /usr, with its programs in /usr/lib/<architecture>/ferrywing.
[ "${1:-}" = --deb ] && prefix=/usr

case "${1:-}" in
  "" | --deb) ;;
  --uninstall) exec "$root/scripts/install-into.sh" --uninstall "$prefix" ;;
  *) echo "usage: scripts/install.sh [--deb | --uninstall]" >&2; exit 2 ;;
esac

"$root/scripts/install-deps.sh"
# Built with the hardening Debian builds its own packages with (fortified functions, full read-only relocations),
# without debug information.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP=-g
link_flags=$(dpkg-buildflags --get LDFLAGS)
FERRYWING_BUILD_DIR=$build_dir FERRYWING_BUILD_TYPE=Release "$root/scripts/build.sh" \
  -DFERRYWING_TESTS=OFF -DFERRYWING_SANITIZE=OFF -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$link_flags" -DCMAKE_SHARED_LINKER_FLAGS="$link_flags" \
  -DCMAKE_MODULE_LINKER_FLAGS="$link_flags"

if [ "${1:-}" = --deb ]; then
  (cd "$build_dir" && cpack -G DEB)
  exit 0
fi

"$root/scripts/install-into.sh" "$build_dir" "$prefix" --strip
echo "Ferrywing is installed in $prefix: start it from the application menu, or with $prefix/bin/ferrywing FILE to upload a file"
