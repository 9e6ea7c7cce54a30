#!/usr/bin/env bash
# The real program under Xvfb with trayer as the tray host, signed in to the fake product cloud, with five of its
# uploads in the history:
#  - the popover asks for their statistics in one request, shows downloads and traffic in their rows and keeps them
#    in the history, but for a file the answer holds no counts for: a new upload's row then shows its upload time;
#    a row's menu names the upload time;
#  - the history window's row menu has a "Stats" submenu with the file's downloads and traffic;
#  - the preferences have an about pane;
#  - "Quit Ferrywing" in the popover's menu ends the program.
# Screenshots go to OUTPUT (their paths are printed). Exit 77 (skipped) without Xvfb, trayer, xdotool, ImageMagick,
# sqlite3 or the test CA of ./test.sh (FW_TEST_TLS_*).
#   cloud-stats-end-to-end.sh FERRYWING PEER OUTPUT
set -euo pipefail
program=$1
peer=$2
output=$3

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools Xvfb trayer xdotool import convert sqlite3 dbus-daemon
[ -n "${FW_TEST_TLS_CERT:-}" ] || peer_missing "the test CA (FW_TEST_TLS_CERT)"
start_run cloud-stats
mkdir -p "$output"
start_display_and_home 1280x800
use_private_session_bus
log="$work/ferrywing.log"
history="$XDG_DATA_HOME/Ferrywing/History.sqlite"
mkdir -p "$XDG_CONFIG_HOME/Ferrywing" "$XDG_DATA_HOME/Ferrywing"

screenshot() {
  local file="$output/$1.png"
  shift
  import -window root "$work/screen.png"
  convert "$work/screen.png" "$@" "$file"
  echo "screenshot: $file"
}

cached() {
  sqlite3 "$history" "SELECT cache_requests || ' ' || cache_bytes FROM Upload WHERE identifier = 'e2e-$1'"
}

requests_to() {
  grep -c "^request $1?" "$work/peer.log" || true
}

# Checked anew at each try of wait_for.
has_counts() {
  test "$(cached "$1")" = "$2"
}

asked_more_than() {
  test "$(requests_to "$1")" -gt "$2"
}

"$peer" "$XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist" "$history" "$FW_TEST_TLS_CERT" "$FW_TEST_TLS_KEY" \
  >"$work/peer.log" 2>&1 &
background+=($!)
if ! wait_for 20 grep -q '^ready$' "$work/peer.log"; then
  cat "$work/peer.log"
  echo "the fake product cloud did not start"
  exit 1
fi

# Only this program trusts the test CA the fake's certificate comes from.
export FERRYWING_TEST_CA_FILE=$FW_TEST_TLS_CA
# "X Y WIDTH HEIGHT" of the popover the program opened last, as its log says.
last_popover() {
  grep -o 'Popover at [0-9]*,[0-9]* [0-9]*x[0-9]*' "$log" | tail -n 1 |
    sed 's/Popover at \([0-9]*\),\([0-9]*\) \([0-9]*\)x\([0-9]*\)/\1 \2 \3 \4/'
}

start_launched "$program"
wait_for 20 has_icon || { cat "$log"; echo "the tray icon did not appear"; exit 1; }

# The popover: one request for the account's three files, newest first; the rows and the history take the answer.
read -r x y < <(position_of "$(icon_windows | head -n 1)")
xdotool mousemove $((x + 11)) $((y + 11)) click 1
wait_for "$patience" grep -q 'Popover at' "$log" || fail "a click on the icon opened no popover"
read -r px py pw ph < <(last_popover)
wait_for "$patience" has_counts holiday.png "12 1048576" ||
  fail "the popover kept no fresh counts: $(cached holiday.png)"
# The rows are stored one by one.
wait_for "$patience" has_counts report.pdf "0 0" || fail "report.pdf holds $(cached report.pdf)"
wait_for "$patience" has_counts notes.txt "1523 734003200" || fail "notes.txt holds $(cached notes.txt)"
# An answer without counts for a file is no count of zero: its cached ones stay, and a new upload's stay unknown,
# so that its row shows its upload time.
[ "$(cached draft.md)" = "5 5120" ] || fail "draft.md, answered without counts, holds $(cached draft.md)"
[ "$(cached new.png)" = "-1 -1" ] || fail "the new upload, answered without counts, holds $(cached new.png)"
files='files\[\]=u/7/holiday.png&files\[\]=u/7/new.png&files\[\]=u/7/lp-4/report.pdf&files\[\]=u/7/notes.txt'
files+='&files\[\]=u/7/draft.md'
# The peer writes down the requests it has seen every tenth of a second: the line may come after the counts.
wait_for "$patience" grep -q "^request /api/v1/file_stats_multi?$files\$" "$work/peer.log" ||
  fail "unexpected statistics request: $(grep "^request" "$work/peer.log")"
wait_windows_settled
screenshot cloud-stats-popover -crop "${pw}x${ph}+${px}+${py}" +repage

# A row's menu names the upload time.
open_menu_at $((px + pw / 2)) $((py + 44 + 30)) 3 "a right click on a row"
screenshot cloud-stats-row-menu -crop "$((pw + 260))x$((ph + 120))+${px}+${py}" +repage
xdotool key Escape
wait_for 10 program_window_gone "$menu_window" || echo "note: Escape did not close the row's menu"

# The history window from the popover's menu (its fifth entry from the bottom); the first row's "Stats" submenu
# (the fourth entry of its menu) asks for that file alone.
open_menu_at $((px + pw - 19)) $((py + 22)) 1 "the popover's menu button"
xdotool key Up Up Up Up Up Return
wait_for "$patience" window_geometry "Upload History" || fail "the history window did not open"
wait_settled "$(window_named "Upload History")"
read -r hx hy hw hh < <(window_geometry "Upload History")
before=$(requests_to /api/v1/file_stats)
open_menu_at $((hx + hw / 2)) $((hy + 75)) 3 "a right click on a history row"
row_menu=$menu_window
menus_before=$(popup_windows)
xdotool key Down Down Down Down Right
wait_for "$patience" asked_more_than /api/v1/file_stats "$before" || fail "the Stats submenu asked for nothing"
grep -q '^request /api/v1/file_stats?file=u/7/holiday.png$' "$work/peer.log" ||
  fail "unexpected request of the Stats submenu: $(grep '^request /api/v1/file_stats?' "$work/peer.log")"
# The submenu shows the answer once it has come.
wait_for 10 new_menus || echo "note: the Stats submenu did not open"
stats_menu=$(new_menus | head -n 1)
[ -z "$stats_menu" ] || wait_settled "$stats_menu"
screenshot cloud-stats-history-menu -crop "$((hw + 300))x$((hh + 40))+${hx}+$((hy - 30))" +repage
xdotool key Escape Escape
wait_for 10 program_window_gone "$row_menu" || echo "note: Escape did not close the history row's menu"

# The about pane, the last of the preferences' toolbar, which opens from the tray menu (its third entry from the
# bottom).
open_tray_menu
xdotool key Up Up Up Return
wait_for "$patience" window_geometry "Preferences" || fail "the preferences did not open"
wait_settled "$(window_named Preferences)"
read -r sx sy sw sh < <(window_geometry "Preferences")
xdotool mousemove $((sx + sw - 30)) $((sy + 28)) click 1
if wait_for 30 window_geometry "About"; then
  wait_settled "$(window_named About)"
  read -r sx sy sw sh < <(window_geometry "About")
  screenshot preferences-about -crop "${sw}x${sh}+${sx}+${sy}" +repage
else
  fail "the toolbar's last item did not open the about pane"
fi

if grep -q '^violation' "$work/peer.log"; then
  fail "the program broke the product cloud's API: $(grep '^violation' "$work/peer.log")"
fi

# "Quit Ferrywing", the last entry of the popover's menu, ends the program as the tray menu's does.
popovers=$(grep -c 'Popover at' "$log")
read -r x y < <(position_of "$(icon_windows | head -n 1)")
xdotool mousemove $((x + 11)) $((y + 11)) click 1
wait_for "$patience" bash -c "[ \$(grep -c 'Popover at' '$log') -gt $popovers ]" || fail "a second click on the icon opened no popover"
read -r px py pw ph < <(last_popover)
open_menu_at $((px + pw - 19)) $((py + 22)) 1 "the popover's menu button"
screenshot popover-menu-quit -crop "$((pw + 260))x$((ph + 120))+${px}+${py}" +repage
xdotool key Up Return
wait_for "$patience" bash -c "! kill -0 $app_pid" || fail "\"Quit Ferrywing\" in the popover's menu did not end the program"
grep -q 'Quitting: stopping the running transfers' "$log" || fail "the popover's Quit did not take the program's quit"
stop_program
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; program log:"; cat "$log"; exit 1; }
echo "cloud stats end-to-end: all checks passed"
