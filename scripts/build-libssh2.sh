#!/usr/bin/env bash
# Builds libssh2 1.11 as a static library from Debian 13's source package (Debian's patches applied, then ours from
# scripts/libssh2-patches) into ~/.cache/ferrywing/libssh2-<hash of our patches>, where CMake looks for it; quiet
# and quick when that version, with the same patches of ours, is already there.
# Debian 12's libssh2 1.10 signs RSA user authentication only with SHA-1, which OpenSSH 8.8 and later refuse, and
# offers neither chacha20-poly1305 nor AES-GCM.
set -euo pipefail

version=1.11.1
suite=trixie
cache=${XDG_CACHE_HOME:-$HOME/.cache}/ferrywing
patches=$(dirname "$0")/libssh2-patches
# In byte order, as CMakeLists.txt hashes them.
ours=$(LC_ALL=C; cat "$patches"/*.patch | sha256sum | cut -c1-16)
prefix=$cache/libssh2-$ours
stamp=$prefix/debian-source-version

built() { [[ "$(cat "$stamp" 2>/dev/null)" == "$version"-*" ours $ours" ]]; }
built && exit 0

mkdir -p "$cache"
# Several worktrees may start a build at the same time: one builds, the others wait for it.
exec 9>"$cache/libssh2.lock"
flock 9
built && exit 0

work=$(mktemp -d /tmp/ferrywing-libssh2-XXXXXX)
trap 'rm -rf "$work"' EXIT
log=$work/log

fail() {
  echo "build-libssh2.sh: $1 (output follows)" >&2
  cat "$log" >&2
  exit 1
}

debian_version=$("$(dirname "$0")/debian-source.sh" libssh2 "$suite" "$version" "$work/source")
echo "Building libssh2 $debian_version" >&2
for patch in "$patches"/*.patch; do
  patch -d "$work/source/libssh2-$version" -p1 --quiet <"$patch" >>"$log" 2>&1 || fail "$(basename "$patch") does not apply"
done

# Built as Debian builds its own packages (hardening flags included).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)"
rm -rf "$prefix"
{
  cmake -S "$work/source/libssh2-$version" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_C_FLAGS="$flags" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
    -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DCRYPTO_BACKEND=OpenSSL -DENABLE_ZLIB_COMPRESSION=ON \
    -DCMAKE_EXPORT_NO_PACKAGE_REGISTRY=ON &&
    cmake --build "$work/build" --parallel "$(nproc)" &&
    cmake --install "$work/build"
} >"$log" 2>&1 || fail "building libssh2 $debian_version failed"
echo "$debian_version ours $ours" >"$stamp"
