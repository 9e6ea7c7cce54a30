#!/usr/bin/env bash
# The screen recorder side by side with ffmpeg's own command line, on a 10 s 1280x800 recording:
#  - re-encoding to MPEG-4 through the recorder against the same ffmpeg arguments typed by hand (best of 3);
#  - the recorder's GIF against ffmpeg's default GIF of the same movie (size);
#  - the recording program's own memory during a 10 s recording of an Xvfb screen (the encoder is a process of its
#    own, so its memory is shown apart), and the size and length of that still recording as movie, MPEG-4 and GIF.
#   FERRYWING_BUILD_DIR=... bench/recording.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/build-folder.sh
source "$root/bench/build-folder.sh"
bench="$build_dir/bench/recording_bench"
work=$(mktemp -d /tmp/ferrywing-bench-XXXXXX)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=bench/timing.sh
source "$root/bench/timing.sh"

# The movie as the recorder writes it: lossless H.264 of a moving picture.
movie="$work/Screen-Recording-bench.mov"
ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc2=size=1280x800:rate=30 -t 10 \
  -c:v libx264 -preset ultrafast -qp 0 -f mov "$movie"

mapfile -t arguments < <("$bench" mp4-arguments "$movie")
ours=() theirs=()
for _ in 1 2 3; do
  ours+=("$(seconds_of "$bench" mp4 "$movie" "$work/ours.mp4")")
  theirs+=("$(seconds_of ffmpeg -nostdin -hide_banner -loglevel error -y "${arguments[@]}" "$work/theirs.mp4")")
done
echo "MPEG-4 re-encoding: recorder $(best "${ours[@]}") s, ffmpeg command line $(best "${theirs[@]}") s," \
  "ratio $(ratio "$(best "${ours[@]}")" "$(best "${theirs[@]}")") (goal: at most 1.1)"

"$bench" gif "$movie"
ffmpeg -nostdin -hide_banner -loglevel error -y -i "$movie" "$work/default.gif"
gif_ours=$(stat -c %s "${movie%.mov}.gif")
gif_default=$(stat -c %s "$work/default.gif")
echo "GIF: recorder $gif_ours bytes, ffmpeg's default $gif_default bytes, ratio $(ratio "$gif_ours" "$gif_default")" \
  "(goal: below 1)"

if command -v Xvfb >/dev/null; then
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  DISPLAY=":$(cat "$work/display")" "$bench" record 10 1280x800 "$work/recording.mov"
  # The screen did not change: what the still stretch costs, kept at its length.
  "$bench" mp4 "$work/recording.mov" "$work/recording.mp4"
  "$bench" gif "$work/recording.mov"
  for still in "$work/recording.mov" "$work/recording.mp4" "$work/recording.gif"; do
    echo "still 10 s recording, ${still##*.}: $(stat -c %s "$still") bytes," \
      "$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$still") s"
  done
else
  echo "Xvfb is missing: no memory figures"
fi
