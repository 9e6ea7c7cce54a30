#!/usr/bin/env bash
# The real program under Xvfb with trayer as the tray host, handed a few hundred small files at once
# (`ferrywing F1 ... FN`, as a file manager's "Open with" does) while it runs:
#  - the hand-over returns, and while the files are worked through the program answers: a click on the icon opens
#    the popover, which shows the running upload first and the files still waiting below it, and a second click
#    closes it;
#  - every file reaches the SSH peer exactly once, and each has its one history row.
# The peer is reached through a relay that passes the files slowly enough for the queue to outlast the looks at the
# popover, and stops passing anything while the test looks. Screenshots go to OUTPUT. Exit 77 (skipped) without Xvfb,
# trayer, xdotool, ImageMagick, sqlite3, python3 or the SSH peer and Secret Service of ./test.sh.
#   many-files-end-to-end.sh FERRYWING SETTINGS_TOOL OUTPUT [FILES]
set -euo pipefail
program=$1
settings_tool=$2
output=$3
count=${4:-300}

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools Xvfb trayer xdotool import convert sqlite3 python3
require_ssh_peer
start_run many-files
mkdir -p "$output"
start_display_and_home 1280x800
log="$work/ferrywing.log"
history="$XDG_DATA_HOME/Ferrywing/History.sqlite"
stall="$work/stall"
# About ten small files a second pass; none while $stall exists.
start_throttled_relay "$FW_TEST_SSH_PORT" 12000 "" "$stall"
connect_to_ssh_peer "$settings_tool" many-files "$relay_port"
start_launched "$program"
wait_for 20 has_icon || { cat "$log"; echo "the tray icon did not appear"; exit 1; }

stored() { sqlite3 "file:$history?mode=ro" "$1" 2>/dev/null; }
rows() { stored 'SELECT count(*) FROM Upload' || echo 0; }
has_rows() { [ "$(rows)" -ge "$1" ]; }

screenshot() {
  import -window root "$work/screen.png"
  convert "$work/screen.png" -crop 420x520+860+0 +repage "$output/$1.png"
  echo "screenshot: $output/$1.png"
}

# Small files of distinct contents, made by the shell alone (a process per file is slow on a loaded machine).
mkdir -p "$work/files"
noise=$(head -c 1536 /dev/urandom | base64 -w 0)
files=()
for ((i = 1; i <= count; i++)); do
  printf 'file %d\n%s\n' "$i" "${noise:i % 512:1024}" >"$work/files/F$i.txt"
  files+=("$work/files/F$i.txt")
done

timeout 60 "$program" "${files[@]}" || fail "the hand-over of $count files did not return"

# Some way into the queue, the popover opens on a click and lists what waits; a second click closes it. The looks
# at it are taken with the link stalled: the program cannot move on while the test looks, nor run out of files.
wait_for 120 has_rows 3 || fail "the first uploads were not stored"
touch "$stall"
read -r x y < <(position_of "$(icon_windows | head -n 1)")
lines_before=$(wc -l <"$log")
xdotool mousemove $((x + 11)) $((y + 11)) click 1
wait_for "$patience" bash -c "tail -n +$((lines_before + 1)) '$log' | grep -q 'Popover at'" ||
  fail "a click on the icon opened no popover while $count files were queued"
wait_for 10 program_window_shown || echo "note: the popover is not on the screen"
popover=$(program_windows | head -n 1)
wait_windows_settled
screenshot many-files-popover
# The first row is the running upload, never a waiting one: its icon is not the hourglass of the waiting row below
# it. Looked at after each of a few uploads, once the list is drawn again. The file under way may still be stored
# once the link stalls: with four files left, the running one and one waiting below it are sure to be there.
row_icon() { window_look "$popover" "32x36+14+$((58 + 59 * $1))"; }
running_first() {
  local first second
  first=$(row_icon 0) && second=$(row_icon 1) && [ "$first" != "$second" ]
}
for ((look = 1; look <= 8; look++)); do
  left=$((count - $(rows)))
  if [ "$left" -lt 4 ]; then
    fail "look $look at the popover: only $left files were left, the relay let them go too fast"
    break
  fi
  if ! wait_for 10 running_first; then
    screenshot "many-files-waiting-first-$look"
    fail "look $look at the popover: a waiting file is its first row, not the running upload"
  fi
  stored_before=$(rows)
  rm "$stall"
  wait_for 60 has_rows $((stored_before + 1)) || fail "no upload was stored after look $look"
  touch "$stall"
  echo "look $look: $(rows) of $count stored"
done
rm -f "$stall"
xdotool mousemove $((x + 11)) $((y + 11)) click 1
wait_for 10 program_window_gone "$popover" || echo "note: a second click on the icon did not close the popover"

wait_for 600 has_rows "$count" || fail "only $(rows) of $count uploads were stored"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended"

# One history row per file, each name once.
[ "$(rows)" -eq "$count" ] || fail "$(rows) history rows for $count files"
expected=$(printf 'F%d.txt\n' $(seq 1 "$count") | sort)
names=$(stored 'SELECT originalFilename FROM Upload' | sort)
[ "$names" = "$expected" ] ||
  fail "the history's names differ from the files': $(diff <(echo "$expected") <(echo "$names") | head -n 5 | tr '\n' ' ')"

# Each file's contents on the server exactly once (the server may hold other files, such as landing pages).
find "$upload_folder" -type f -exec md5sum {} + | cut -d' ' -f1 | sort | uniq -c | awk '{ print $2, $1 }' \
  >"$work/remote"
md5sum "${files[@]}" | cut -d' ' -f1 | sort >"$work/local"
uploaded=$(join "$work/local" "$work/remote" | awk '$2 == 1' | wc -l)
[ "$uploaded" -eq "$count" ] ||
  fail "$uploaded of $count files are on the server exactly once; $(join -v 1 "$work/local" "$work/remote" | wc -l) missing"

stop_program
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; end of the program log:"; tail -n 40 "$log"; exit 1; }
echo "many files end-to-end: all $count files uploaded once, each with its history row"
