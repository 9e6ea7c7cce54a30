#!/usr/bin/env bash
# Builds xdg-desktop-portal-wlr from Debian 12's own source package with one change, for the Wayland recording
# tests only, into ~/.cache/ferrywing/portal-wlr; quiet and quick when that build is already there. Prints the
# program's path. Debian's 0.7.0 refuses to start a screen cast when the compositor offers no dmabuf, as a headless
# sway without a GPU does; the change shares through shared memory then.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
version=0.7.0
suite=bookworm
cache=${XDG_CACHE_HOME:-$HOME/.cache}/ferrywing
prefix=$cache/portal-wlr
program=$prefix/xdg-desktop-portal-wlr
stamp=$prefix/debian-source-version
patch_sum=$(sha256sum "$here/portal-wlr-shm-only.patch" | cut -d' ' -f1)

built() { [ "$(cat "$stamp" 2>/dev/null)" = "$version $patch_sum" ] && [ -x "$program" ]; }
built && { echo "$program"; exit 0; }

mkdir -p "$cache"
# Several worktrees may start a build at the same time: one builds, the others wait for it.
exec 9>"$cache/portal-wlr.lock"
flock 9
built && { echo "$program"; exit 0; }

work=$(mktemp -d /tmp/ferrywing-portal-wlr-XXXXXX)
trap 'rm -rf "$work"' EXIT
log=$work/log

fail() {
  echo "build-portal-wlr.sh: $1 (output follows)" >&2
  cat "$log" >&2
  exit 1
}

debian_version=$("$here/../../../scripts/debian-source.sh" xdg-desktop-portal-wlr "$suite" "$version" "$work/source")
echo "Building xdg-desktop-portal-wlr $debian_version with its change" >&2

source_dir="$work/source/xdg-desktop-portal-wlr-$version"
patch -d "$source_dir" -p1 <"$here/portal-wlr-shm-only.patch" >"$log" 2>&1 || fail "the change does not apply"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
{
  CFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)" \
    LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    meson setup "$work/build" "$source_dir" --buildtype=release -Dman-pages=disabled -Dsystemd=disabled &&
    ninja -C "$work/build" xdg-desktop-portal-wlr
} >"$log" 2>&1 || fail "building xdg-desktop-portal-wlr $debian_version failed"
rm -rf "$prefix"
mkdir -p "$prefix"
cp "$work/build/xdg-desktop-portal-wlr" "$program"
echo "$version $patch_sum" >"$stamp"
echo "$program"
