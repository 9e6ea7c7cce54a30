# shellcheck shell=bash
# A scratch folder for the benchmarks that drive the programs ($work, with the test peers' files in $peer_folder).
# On exit the processes listed in `background` end, the peers' clean-ups run and the folder goes.
work=$(mktemp -d /tmp/ferrywing-bench-XXXXXX)
peer_folder="$work/peers"
mkdir -p "$peer_folder"
background=() cleanups=()
on_exit() {
  for pid in "${background[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  for ((i = ${#cleanups[@]} - 1; i >= 0; i--)); do eval "${cleanups[i]}" || true; done
  rm -rf "$work"
}
trap on_exit EXIT
