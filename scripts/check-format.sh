#!/usr/bin/env bash
# Checks the C++ lines changed since .clang-format came in against it, so new code keeps the tree's style without
# reformatting the old. Prints the changes clang-format wants and fails when there are any; with --fix, makes them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
base=$(git log --diff-filter=A --format=%H -- .clang-format | tail -1)
[ -n "$base" ] || { echo "check-format: .clang-format is not committed yet" >&2; exit 0; }
# A renamed file counts by the lines its move changed, so moving a file does not make its old lines new.
changes() {
  git diff -M -U0 --no-color "$base" -- '*.cpp' '*.h'
}
if [ "${1:-}" = "--fix" ]; then
  changes | clang-format-diff -p1 -binary clang-format -i
  exit 0
fi
# It exits 0 with or without changes to make; anything else (no clang-format, a base git cannot read) fails the check.
wanted=$(changes | clang-format-diff -p1 -binary clang-format)
if [ -n "$wanted" ]; then
  printf '%s\n' "$wanted"
  echo "check-format: the lines above do not follow .clang-format; scripts/check-format.sh --fix formats them" >&2
  exit 1
fi
