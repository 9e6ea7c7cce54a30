#!/usr/bin/env bash
# scripts/install-deps.sh run by a user who is not root installs through sudo, which resets the environment
# (env_reset): apt must still be told to ask no questions, or an upgraded package waits at a terminal prompt.
# Played with stand-ins for id, sudo, dpkg-query and apt-get that record what apt was given.
#   install-deps-unattended.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d /tmp/ferrywing-install-deps-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
stand_in() { printf '#!/bin/sh\n%s\n' "$2" >"$work/bin/$1" && chmod +x "$work/bin/$1"; }
stand_in id 'echo 1000'
# As sudo's env_reset: the command sees only a fresh environment.
stand_in sudo 'exec env -i PATH="$PATH" "$@"'
stand_in dpkg-query 'exit 1'
stand_in apt-get "echo \"\$1 DEBIAN_FRONTEND=\${DEBIAN_FRONTEND:-}\" >>'$work/apt.log'"

PATH="$work/bin:$PATH" "$source_dir/scripts/install-deps.sh" >"$work/out" 2>&1 ||
  { cat "$work/out"; echo "install-deps.sh failed"; exit 1; }
expected="update DEBIAN_FRONTEND=noninteractive
install DEBIAN_FRONTEND=noninteractive"
if [ "$(cat "$work/apt.log")" != "$expected" ]; then
  echo "apt-get was run as:"
  cat "$work/apt.log"
  echo "install-deps.sh printed:"
  cat "$work/out"
  exit 1
fi
echo "install-deps unattended: apt-get asked no questions"
