#!/usr/bin/env bash
# Blurs a 3840 x 2160 picture as the annotation editor's blur region does and with ImageMagick's `convert -blur` of
# comparable strength (our box of radius 25 has the spread of a Gaussian of sigma 14.7), each reading a PNG and
# writing an uncompressed PPM, and prints the time of each and their ratio; then the time the editor takes to show
# the picture. Needs a build with FERRYWING_TESTS=ON and Xvfb: FERRYWING_BUILD_DIR=... bench/annotation-blur.sh [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/build-folder.sh
source "$root/bench/build-folder.sh"
runs=${1:-5}
program="$build_dir/bench/annotation_blur"
# Debian's ImageMagick itself, whatever else PATH holds.
imagemagick=/usr/bin/convert-im6.q16

scratch=$(mktemp -d /tmp/ferrywing-bench-XXXXXX)
trap 'rm -rf "$scratch"' EXIT

# shellcheck source=bench/timing.sh
source "$root/bench/timing.sh"

QT_QPA_PLATFORM=offscreen "$program" picture "$scratch/picture.png"
ours=() theirs=()
for ((run = 0; run < runs; run++)); do
  theirs+=("$(seconds_of "$imagemagick" "$scratch/picture.png" -blur 0x14.7 "$scratch/theirs.ppm")")
  ours+=("$(seconds_of env QT_QPA_PLATFORM=offscreen "$program" blur "$scratch/picture.png" "$scratch/ours.ppm")")
done
ours_best=$(best "${ours[@]}")
theirs_best=$(best "${theirs[@]}")
printf 'convert -blur 0x14.7: %6.3f s (best of %d)\n' "$theirs_best" "$runs"
printf 'annotation blur:      %6.3f s  ratio to convert %.2fx (goal at most 1x)\n' "$ours_best" \
  "$(awk -v a="$ours_best" -v b="$theirs_best" 'BEGIN { print a / b }')"

opened=$(xvfb-run -a -s "-screen 0 1920x1080x24" "$program" open "$scratch/picture.png")
printf 'editor shows a 3840 x 2160 screenshot in %d ms (goal under 300 ms)\n' "$opened"
