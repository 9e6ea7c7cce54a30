# shellcheck shell=bash
# What the upload benchmarks share, sourced by s3-upload.sh and ssh-upload.sh: the build folder, a scratch folder for
# the test peer they start (its clean-ups run on exit), the file to upload (BENCH_MIB, 256 MiB unless set) and the
# timing helpers of timing.sh.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=bench/build-folder.sh
source "$root/bench/build-folder.sh"

peer_folder=$(mktemp -d /tmp/ferrywing-bench-XXXXXX)
cleanups=()
on_exit() {
  for ((i = ${#cleanups[@]} - 1; i >= 0; i--)); do eval "${cleanups[i]}" || true; done
  rm -rf "$peer_folder"
}
trap on_exit EXIT

file="$peer_folder/upload.bin"
# shellcheck disable=SC2034 # read by the scripts that source this
file_mib=${BENCH_MIB:-256}
head -c $((file_mib << 20)) /dev/urandom >"$file"

# shellcheck source=bench/timing.sh
source "$root/bench/timing.sh"
