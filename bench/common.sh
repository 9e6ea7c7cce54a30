# shellcheck shell=bash
# What the upload benchmarks share, sourced by s3-upload.sh and ssh-upload.sh: the build folder, a scratch folder for
# the test peer they start (its clean-ups run on exit), the 256 MiB file to upload and the timing helpers.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck disable=SC2034 # read by the scripts that source this
build_dir=${FERRYWING_BUILD_DIR:-$root/build}

peer_folder=$(mktemp -d /tmp/ferrywing-bench-XXXXXX)
cleanups=()
on_exit() {
  for ((i = ${#cleanups[@]} - 1; i >= 0; i--)); do eval "${cleanups[i]}" || true; done
  rm -rf "$peer_folder"
}
trap on_exit EXIT

file="$peer_folder/upload.bin"
head -c $((256 << 20)) /dev/urandom >"$file"

# Prints the seconds the command takes.
seconds_of() {
  local start end
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

best() { printf '%s\n' "$@" | sort -g | head -1; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }
