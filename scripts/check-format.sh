#!/usr/bin/env bash
# Checks the C++ lines changed since .clang-format came in against it, so new code keeps the tree's style without
# reformatting the old. Prints the changes clang-format wants and fails when there are any; with --fix, makes them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
base=$(git log --diff-filter=A --format=%H -- .clang-format | tail -1)
[ -n "$base" ] || { echo "check-format: .clang-format is not committed yet" >&2; exit 0; }
if [ "${1:-}" = "--fix" ]; then
  git clang-format --force --quiet --extensions cpp,h "$base" -- . >/dev/null
  exit 0
fi
wanted=$(git clang-format --quiet --diff --extensions cpp,h "$base" -- . || true)
if [ -n "$wanted" ] && [ "$wanted" != "no modified files to format" ]; then
  printf '%s\n' "$wanted"
  echo "check-format: the lines above do not follow .clang-format; scripts/check-format.sh --fix formats them" >&2
  exit 1
fi
