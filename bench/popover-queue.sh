#!/usr/bin/env bash
# Many small files handed to the running tray program at once (`ferrywing F1 ... FN`), until the link of the last one
# is on the clipboard, once with the popover closed and once with it opened by a click on the icon right after the
# hand-over, alternating; and how long the popover took to show with the files queued, from the click until it is
# placed on the screen. Adds its rows to bench/run-all.sh's table. Goal: with the popover open at most 1.2x the time
# with it closed at the median, and the popover shown within 300 ms at every opening. Runs in a network namespace of
# its own where it may (the program's endpoint port is fixed), else under the lock the real-program tests take.
# Needs root (the sshd peer), Xvfb, trayer, xdotool and a build with FERRYWING_TESTS=ON:
#   FERRYWING_BUILD_DIR=... bench/popover-queue.sh [runs] [files]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/real-program.sh
source "$root/bench/real-program.sh"
runs=${1:-5}
count=${2:-1000}
# shellcheck source=bench/tray-on-ssh-peer.sh
source "$root/bench/tray-on-ssh-peer.sh"
require_tools Xvfb trayer xdotool

remote="$FW_TEST_SSH_HOME/popover-queue"
start_tray_on_ssh_peer "$remote" "https://files.example/bench"
launch() { "$build_dir/app/ferrywing" "$@" >>"$work/launcher.log" 2>&1; }
# shellcheck disable=SC2154 # ssh_folder is set by the sshd peer
goodbyes() { grep -c "Received disconnect from " "$ssh_folder/all.log" || true; }
goodbyes_reach() { [ "$(goodbyes)" -ge "$1" ]; }

# The icon is found once, before any clock starts: finding it takes the tools about 150 ms.
wait_for 30 has_icon || { echo "no tray icon" >&2; exit 1; }
read -r icon_x icon_y < <(position_of "$(icon_windows | head -n 1)")
click_icon() { xdotool mousemove $((icon_x + 11)) $((icon_y + 11)) click 1; }

# Waits up to 30 s for the popover to be placed after the first $1 lines of the log, looking every 10 ms.
wait_placed_after() {
  local i
  for ((i = 0; i < 3000; i++)); do
    tail -n +$(($1 + 1)) "$log" | grep -q 'Popover at' && return 0
    sleep 0.01
  done
  return 1
}

# Hands the files over, then opens the popover and writes the milliseconds from the click until it was placed on the
# screen to $work/shown.
launch_and_open() {
  local lines start
  launch "$@"
  lines=$(wc -l <"$log")
  start=$(date +%s.%N)
  click_icon
  wait_placed_after "$lines"
  awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.0f", (b - a) * 1000 }' >"$work/shown"
}

# shellcheck source=bench/small-files.sh
source "$root/bench/small-files.sh"

# shellcheck disable=SC2034 # read by seconds_until_copied
copy_wait_seconds=$((120 + count))
closed=() open=() shown=() sessions=0
for ((run = 0; run < runs; run++)); do
  for side in closed open; do
    make_files "$side$run"
    # Each hand-over starts as a user's after a pause: without a session kept from the one before.
    [ "$sessions" -eq 0 ] || wait_for 60 goodbyes_reach "$sessions" ||
      { echo "the program's session of the last hand-over did not end" >&2; exit 1; }
    if [ "$side" = closed ]; then
      closed+=("$(seconds_until_copied "/$side$run-F$count.txt" launch "${files[@]}")") ||
        { echo "no link of the last file was copied" >&2; exit 1; }
    else
      open+=("$(seconds_until_copied "/$side$run-F$count.txt" launch_and_open "${files[@]}")") ||
        { echo "no link of the last file was copied with the popover open" >&2; exit 1; }
      shown+=("$(cat "$work/shown")")
      popover=$(program_windows | head -n 1)
      click_icon
      wait_for 10 program_window_gone "$popover" || { echo "the popover did not close" >&2; exit 1; }
    fi
    sessions=$((sessions + 1))
    rm -rf "${remote:?}"/* "$work/items"
  done
done

report "popover closed:" closed
report "popover open:" open closed
echo "popover shown after (ms): ${shown[*]}"
ratio_row "$count files, popover open / closed" "ferrywing F1..FN + tray" 1.2 open closed
absolute_row "popover shown with $count files queued" "ferrywing tray" ms 300 "${shown[@]}"
