#!/usr/bin/env bash
# The history window as a user opens and searches it, over a history of 100,000 uploads (BENCH_UPLOADS): the tray
# program started in a home of its own on an Xvfb display with trayer as the tray host, its popover opened by a
# click on the tray icon, and the window by a click on the popover's "More Uploads in Upload History...". On the
# screen, window_probe times that click until the final paint of the window's list, then each key typed into the
# search field ("7295", then four backspaces; each changes the list) until the list's final paint. Goals: the window
# within 300 ms, each keystroke within 50 ms. Prints min/median/max over the runs and whether each goal is met.
# BENCH_PROGRAM times another build's program over the same history. As root it runs in a network namespace of its
# own, so that no other program on the endpoint's port meets it. Needs a build with FERRYWING_TESTS=ON:
#   FERRYWING_BUILD_DIR=... bench/history-window.sh [runs]
set -euo pipefail
if [ "$(id -u)" -eq 0 ] && [ -z "${FERRYWING_BENCH_NETWORK:-}" ]; then
  # shellcheck disable=SC2016 # expanded by the inner shell
  exec unshare --net env FERRYWING_BENCH_NETWORK=own bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
fi
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/build-folder.sh
source "$root/bench/build-folder.sh"
program=${BENCH_PROGRAM:-$build_dir/app/ferrywing}
runs=${1:-5}
uploads=${BENCH_UPLOADS:-100000}

# shellcheck source=bench/scratch.sh
source "$root/bench/scratch.sh"
# shellcheck source=tests/support/end-to-end.sh
source "$root/tests/support/end-to-end.sh"
# A session bus with a Secret Service, as a desktop session has.
# shellcheck source=/dev/null
source "$root/tests/support/peers/10-dbus-keyring.sh"
# shellcheck source=bench/table.sh
source "$root/bench/table.sh"

start_display_and_home 1280x800
log="$work/ferrywing.log"
# Screenshots of the first run's menu and of its window after the search, to check that the clicks met their marks.
output=${BENCH_OUTPUT:-$build_dir/bench-output/history-window}
mkdir -p "$output"
# A returning user's: past the first start, with a connection (never used here) and a long history.
"$build_dir/tests/tray-end-to-end/tray_e2e_settings" "$XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist" \
  127.0.0.1:22 user /srv/files https://files.example "$work/key.pub" "$work/key" >/dev/null
echo "seeding a history of $uploads uploads..."
"$build_dir/bench/history_seed" "$uploads" >/dev/null

# The keysyms typed: 7, 2, 9, 5, then BackSpace four times.
keys=(0x37 0x32 0x39 0x35 0xff08 0xff08 0xff08 0xff08)
# The window's top rows hold the search field, whose cursor blinks.
field_rows=50

# "ID X Y WIDTH HEIGHT" of each visible window of the program.
visible_windows() {
  local window
  for window in $(find_windows --onlyvisible --classname '^ferrywing$'); do
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # shellcheck disable=SC2153 # set by the eval above
    echo "$window $X $Y $WIDTH $HEIGHT"
  done
}
windows_counted() { [ "$(find_windows --onlyvisible --classname '^ferrywing$' | wc -l)" -eq "$1" ]; }

# The popover's main menu, opened from its top right corner: "X Y" of its "Upload History..." entry, the sixth, below
# a separator (measured on a screenshot of the menu). The popover is the program's tallest window: the other is the
# tray icon.
upload_history_entry() {
  local popover menu
  popover=$(visible_windows | sort -n -k5 | tail -n 1)
  [ -n "$popover" ] || return 1
  read -r _ x y width _ <<<"$popover"
  xdotool mousemove $((x + width - 21)) $((y + 21)) click 1
  wait_for 5 windows_counted 3 || return 1
  menu=$(visible_windows | awk -v popover="${popover%% *}" '$1 != popover && $5 > 150 { print; exit }')
  [ -n "$menu" ] || return 1
  read -r _ x y width _ <<<"$menu"
  echo "$((x + width / 2)) $((y + 122))"
}

open_ms=() key_ms=()
for ((run = 0; run < runs; run++)); do
  start_launched "$program"
  wait_for 20 has_icon || { echo "no tray icon" >&2; exit 1; }
  read -r x y < <(position_of "$(icon_windows | head -n 1)")
  xdotool mousemove $((x + 11)) $((y + 11)) click 1
  wait_for 10 windows_counted 2 ||
    { echo "no popover" >&2; exit 1; }
  wait_windows_settled
  entry=$(upload_history_entry) || { echo "no menu in the popover" >&2; exit 1; }
  [ "$run" -eq 0 ] && import -window root "$output/menu.png"
  while read -r step what ms; do
    if [ "$step" = click ]; then open_ms+=("$what"); else key_ms+=("$ms"); fi
  done < <("$build_dir/bench/window_probe" "Upload History" "$field_rows" $entry "${keys[@]}")
  [ "$run" -eq 0 ] && import -window root "$output/searched.png"
  [ "${#key_ms[@]}" -eq $(((run + 1) * ${#keys[@]})) ] || { echo "a key went unanswered" >&2; exit 1; }
  stop_program
done

echo "history window over $uploads uploads, $runs runs"
goal() {
  local label=$1 limit=$2
  shift 2
  echo "$label $(spread_as %.1f "$@") ms (min/median/max), goal $(met "$(worst "$@")" "$limit") (each at most $limit ms)"
}
goal "open:" 300 "${open_ms[@]}"
goal "each keystroke:" 50 "${key_ms[@]}"
# Which key is slow: the list each one leaves differs in length.
for ((key = 0; key < ${#keys[@]}; key++)); do
  of_key=()
  for ((i = key; i < ${#key_ms[@]}; i += ${#keys[@]})); do of_key+=("${key_ms[i]}"); done
  echo "  key $((key + 1)) (${keys[key]}): $(spread_as %.1f "${of_key[@]}") ms"
done
absolute_row "history window open ($uploads uploads)" "ferrywing tray" ms 300 "${open_ms[@]}"
absolute_row "history keystrokes ($uploads uploads)" "ferrywing tray" ms 50 "${key_ms[@]}"
