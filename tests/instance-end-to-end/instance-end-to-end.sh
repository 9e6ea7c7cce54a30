#!/usr/bin/env bash
# The real program under Xvfb with trayer as the tray host, uploading to the SSH peer, and later starts of
# `ferrywing FILE` that hand their files over to it, printing nothing unless they have to wait:
#  - the command line: --help and --version answer (exit 0), and an unknown option and --upload-text without text
#    are refused with the reason and the usage (exit 2), with or without a running program, and none of them starts
#    a program, hands anything over or names a file;
#    `ferrywing -- --odd-name` uploads the file of that name once and `--upload-text` the text piped in;
#  - a start right after the first, at ten moments of its start-up from the moment it took the instance lock: the
#    file uploaded once, one program;
#  - a socket left behind by a killed program: the next start runs and takes files;
#  - a stopped program (kill -STOP): the start waits and says so, starts no second program, and hands the file over
#    once the program goes on, or gives up with a clear message and leaves nothing that is uploaded later;
#  - from a terminal without a display, `ferrywing FILE` and `fw FILE` hand the file to the running program, and
#    without one they, and `--upload-clipboard` always, end with 2 and one line of their own, nothing of Qt's; `fw
#    --help` tells its usage;
#  - 200 hand-overs in a row while the program uploads a large file: each file uploaded once.
# Questions a hand-over asks are answered in landing-page-end-to-end.
# Screenshots go to OUTPUT. Exit 77 (skipped) without Xvfb, trayer, xdotool, ImageMagick, sqlite3 or the SSH peer
# and Secret Service of ./test.sh.
#   instance-end-to-end.sh FERRYWING SETTINGS_TOOL OUTPUT
set -euo pipefail
program=$(readlink -f "$1")
settings_tool=$2
output=$3

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools Xvfb trayer xdotool import sqlite3
require_ssh_peer
start_run instance
# A stopped program ends too, and so do programs that no start of this script left as its child.
cleanup() {
  for pid in $(tray_programs); do kill -CONT "$pid" 2>/dev/null || true; kill "$pid" 2>/dev/null || true; done
  end_run
}
trap cleanup EXIT
mkdir -p "$output"
start_display_and_home 1280x800
export XDG_RUNTIME_DIR="$work/runtime" FW_INSTANCE_TEST_RUN="$work"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
connect_to_ssh_peer "$settings_tool" instance
socket="$XDG_RUNTIME_DIR/net.quorvo.Ferrywing-_${DISPLAY#:}"

# The processes of this run that run the tray program; a start loads it only once it is the instance.
tray_programs() {
  local pid
  for pid in $(processes_running "$program" "FW_INSTANCE_TEST_RUN=$work"); do
    grep -q 'libferrywing-tray\.so' "/proc/$pid/maps" 2>/dev/null && echo "$pid"
  done
  return 0
}

programs() { tray_programs | wc -l; }
# Whether a start holds the instance lock: from then on every later start hands over to it.
lock_held() { ! flock --nonblock "$socket.lock" true; }
one_program() { [ "$(programs)" -eq 1 ]; }
no_program() { [ "$(programs)" -eq 0 ]; }

# Starts the program with no files, its output in the log NAME.log; start_launched also waits for its tray icon.
start_program() {
  log="$work/$1.log"
  "$program" >"$log" 2>&1 &
  background+=($!)
}
launch() {
  start_program "$1"
  wait_for 60 grep -q 'Status icon: ' "$log" || { cat "$log"; echo "the program did not start"; exit 1; }
}

stop_programs() {
  for pid in $(tray_programs); do kill "$pid"; done
  wait_for "$patience" no_program || fail "the program did not end"
}

# A file NAME in the run's folder holding one line of its own, which copies_on_peer looks for.
line_file() {
  printf '%s\n' "$2" >"$work/$1"
}
copies_on_peer() {
  grep -rlxF -- "$1" "$upload_folder" 2>/dev/null | wc -l
}
uploaded_once() { [ "$(copies_on_peer "$1")" -eq 1 ]; }

# A later start handing over FILE, its output in FILE.start.log; fails the check NAME unless it took it quietly.
hand_over() {
  local status=0
  timeout 60 "$program" "$work/$1" >"$work/$1.start.log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || { fail "$2: the start ended with $status: $(cat "$work/$1.start.log")"; return 1; }
  # Only a wait for a program that does not answer is worth a line; the running program shows the rest.
  if grep -v "has not answered" "$work/$1.start.log" | grep -q .; then
    fail "$2: the start that handed its file over printed: $(cat "$work/$1.start.log")"
  fi
}

screenshot() {
  import -window root "$output/$1.png"
  echo "screenshot: $output/$1.png"
}

# Starts `ferrywing ARGUMENTS...` in the run's folder as a user would, its output in NAME.out and NAME.err; fails
# the check unless it ended with STATUS.
#   answer NAME STATUS ARGUMENTS...
answer() {
  local name=$1 expected=$2 status=0
  shift 2
  (cd "$work" && timeout 20 "$program" "$@" >"$work/$name.out" 2>"$work/$name.err") || status=$?
  [ "$status" -eq "$expected" ] || fail "ferrywing $*: ended with $status instead of $expected: $(cat "$work/$name.err")"
}

# Files named like the options, in the folder the starts run in: a start that took an option for a file would upload
# one of them.
for option in --help --version --bogus -x; do
  line_file "$option" "option $option $work"
done
option_uploads() {
  local option count=0
  for option in --help --version --bogus -x; do
    count=$((count + $(copies_on_peer "option $option $work")))
  done
  echo "$count"
}

# Answered by the start alone, whether or not a program runs.
answers_by_itself() {
  answer "$1-help" 0 --help
  grep -q -- '--upload-clipboard' "$work/$1-help.out" || fail "$1: --help did not list the options"
  answer "$1-version" 0 --version
  grep -qx 'Ferrywing [0-9]*\.[0-9]*\.[0-9]*' "$work/$1-version.out" ||
    fail "$1: --version answered \"$(cat "$work/$1-version.out")\""
  answer "$1-bogus" 2 --bogus
  { grep -qx "Unknown option 'bogus'." "$work/$1-bogus.err" && grep -q '^Usage: ' "$work/$1-bogus.err"; } ||
    fail "$1: --bogus was refused with \"$(cat "$work/$1-bogus.err")\""
  answer "$1-short" 2 -x
  [ ! -s "$work/$1-bogus.out" ] || fail "$1: the refusal wrote to standard output"
  answer "$1-no-text" 2 --upload-text </dev/null
  grep -qx "No text to upload: standard input was empty." "$work/$1-no-text.err" ||
    fail "$1: --upload-text without text was refused with \"$(cat "$work/$1-no-text.err")\""
}

echo "== the command line"
answers_by_itself "not running"
no_program || fail "a start that answered by itself left a program running"
! lock_held || fail "a start that answered by itself holds the instance lock"
launch command-line
answers_by_itself running
line_file --odd-name "odd name $work"
answer odd-name 0 -- --odd-name
answer text 0 --upload-text <<<"text on standard input $work"
wait_for 60 uploaded_once "odd name $work" || fail "--odd-name: $(copies_on_peer "odd name $work") copies uploaded"
wait_for 60 uploaded_once "text on standard input $work" ||
  fail "--upload-text: $(copies_on_peer "text on standard input $work") copies uploaded"
# Requests are taken in turn: had an option been handed over, it would have been uploaded by now.
[ "$(option_uploads)" -eq 0 ] || fail "$(option_uploads) files named like options were uploaded"
named=$(sqlite3 "$XDG_DATA_HOME/Ferrywing/History.sqlite" "SELECT group_concat(originalFilename, ' ') FROM Upload
  WHERE originalFilename LIKE '-%'")
[ "$named" = "--odd-name" ] || fail "history entries of files named with a dash: \"$named\""
one_program || fail "$(programs) programs run after the command-line starts"
screenshot command-line
stop_programs

echo "== a terminal without a display"
# Over ssh or on a console neither DISPLAY nor WAYLAND_DISPLAY is set; `fw` is the tool the General pane installs.
fw="$work/fw"
sed "s|@FERRYWING@|'$program'|" "$(dirname "${BASH_SOURCE[0]}")/../../settings/resources/fw.sh" >"$fw"
chmod 755 "$fw"
# Runs COMMAND... without a display, its output in NAME.out and NAME.err; fails the check unless it ended with STATUS.
#   without_display NAME STATUS COMMAND...
without_display() {
  local name=$1 expected=$2 status=0
  shift 2
  (cd "$work" && timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY "$@" >"$work/$name.out" 2>"$work/$name.err") ||
    status=$?
  [ "$status" -eq "$expected" ] || fail "$name: ended with $status instead of $expected: $(cat "$work/$name.err")"
}
# The start said one line of its own, starting with TEXT, and nothing else (no line of Qt's before it).
said_only() {
  { [ "$(wc -l <"$work/$1.err")" -eq 1 ] && grep -q "^$2" "$work/$1.err" && [ ! -s "$work/$1.out" ]; } ||
    fail "$1: said \"$(cat "$work/$1.out" "$work/$1.err")\" instead of one line starting with \"$2\""
}
line_file headless-none.txt "headless none $work"
without_display none-file 2 "$program" headless-none.txt
said_only none-file "ferrywing: no display to run Ferrywing on"
without_display none-clipboard 2 "$program" --upload-clipboard
said_only none-clipboard "ferrywing: --upload-clipboard reads the clipboard of a display"
without_display none-fw 2 "$fw" headless-none.txt
said_only none-fw "ferrywing: no display to run Ferrywing on"
no_program || fail "a start without a display left a program running"
# A display named but not there: the tray program starts and ends with the reason.
status=0
(cd "$work" && timeout 60 env -u WAYLAND_DISPLAY DISPLAY=:64999 "$program" headless-none.txt \
  >"$work/unreachable.out" 2>&1) || status=$?
[ "$status" -eq 2 ] || fail "with an unreachable display the start ended with $status: $(cat "$work/unreachable.out")"
unreachable="^ferrywing: the display that DISPLAY or WAYLAND_DISPLAY names could not be reached"
{ [ "$(grep -cv '^Ferrywing [0-9.]* starting$' "$work/unreachable.out")" -eq 1 ] &&
  grep -q "$unreachable" "$work/unreachable.out"; } ||
  fail "with an unreachable display the start said: $(cat "$work/unreachable.out")"
launch without-display
line_file headless.txt "headless $work"
line_file headless-fw.txt "headless fw $work"
without_display handed-file 0 "$program" headless.txt
without_display handed-fw 0 "$fw" headless-fw.txt
for name in handed-file handed-fw; do
  [ ! -s "$work/$name.err" ] || fail "$name: the start that handed its file over said: $(cat "$work/$name.err")"
done
wait_for 60 uploaded_once "headless $work" ||
  fail "ferrywing FILE without a display: $(copies_on_peer "headless $work") copies"
wait_for 60 uploaded_once "headless fw $work" ||
  fail "fw FILE without a display: $(copies_on_peer "headless fw $work") copies"
without_display running-clipboard 2 "$program" --upload-clipboard
said_only running-clipboard "ferrywing: --upload-clipboard reads the clipboard of a display"
status=0
"$fw" --help >"$work/fw-help.out" 2>&1 || status=$?
{ [ "$status" -eq 0 ] && grep -q '^Usage: fw ' "$work/fw-help.out"; } ||
  fail "fw --help: $status, $(cat "$work/fw-help.out")"
[ "$(option_uploads)" -eq 0 ] || fail "$(option_uploads) files named like options were uploaded"
[ "$(copies_on_peer "headless none $work")" -eq 0 ] || fail "a start without a display and without a program uploaded"
one_program || fail "$(programs) programs run after the starts without a display"
stop_programs

echo "== a file handed over right after the start"
for tenths in 0 1 2 3 4 5 6 7 8 9; do
  start_program "early-$tenths"
  wait_for "$patience" lock_held || fail "the first start took no lock"
  sleep "0.$tenths"
  line_file "early-$tenths.txt" "early $tenths $work"
  if hand_over "early-$tenths.txt" "0.$tenths s after the start"; then
    wait_for 60 uploaded_once "early $tenths $work" ||
      fail "0.$tenths s after the start: $(copies_on_peer "early $tenths $work") copies uploaded"
  fi
  one_program || fail "0.$tenths s after the start: $(programs) programs run"
  stop_programs
done

echo "== a socket left behind by a killed program"
launch killed
kill -KILL "$(tray_programs)"
wait_for "$patience" no_program || fail "the program did not end on SIGKILL"
[ -S "$socket" ] || fail "the killed program left no socket at $socket"
launch after-killed
line_file after-killed.txt "after killed $work"
hand_over after-killed.txt "after a killed program" &&
  { wait_for 60 uploaded_once "after killed $work" || fail "the file handed over after a killed program: not uploaded once"; }
one_program || fail "$(programs) programs run after a killed one"

echo "== a stopped program, going on within the wait"
pid=$(tray_programs)
kill -STOP "$pid"
line_file stopped.txt "stopped $work"
"$program" "$work/stopped.txt" >"$work/stopped.start.log" 2>&1 &
start=$!
# Said after 2 s of silence; the start gives up after 30 s.
wait_for "$patience" grep -q 'has not answered' "$work/stopped.start.log" || fail "the start did not say that it waits"
kill -0 "$start" 2>/dev/null || fail "the start did not wait for the stopped program: $(cat "$work/stopped.start.log")"
one_program || fail "a second program started while the first was stopped"
kill -CONT "$pid"
status=0
wait "$start" || status=$?
[ "$status" -eq 0 ] || fail "the start ended with $status once the program went on: $(cat "$work/stopped.start.log")"
wait_for 60 uploaded_once "stopped $work" || fail "the file of the waiting start: $(copies_on_peer "stopped $work") copies"

echo "== a stopped program, beyond the wait"
kill -STOP "$pid"
line_file given-up.txt "given up $work"
"$program" "$work/given-up.txt" >"$work/given-up.start.log" 2>&1 &
start=$!
for ((i = 0; i < 90; i++)); do
  kill -0 "$start" 2>/dev/null || break
  one_program || { fail "a second program started while the first was stopped"; break; }
  sleep 0.5
done
status=0
wait "$start" || status=$?
[ "$status" -ne 0 ] || fail "the start that gave up ended with 0"
grep -q 'nothing was handed over' "$work/given-up.start.log" ||
  fail "the start did not say that it gave up: $(cat "$work/given-up.start.log")"
cat "$work/given-up.start.log"
kill -CONT "$pid"
line_file after-stop.txt "after stop $work"
hand_over after-stop.txt "after the stopped program went on" &&
  { wait_for 60 uploaded_once "after stop $work" || fail "the file handed over after the stop: not uploaded once"; }
[ "$(copies_on_peer "given up $work")" -eq 0 ] || fail "the request that the start gave up on was carried out"
one_program || fail "$(programs) programs run after the stop"
stop_programs

echo "== 200 hand-overs while the program uploads"
launch busy
files_before=$(find "$upload_folder" -type f | wc -l)
head -c 200M /dev/urandom >"$work/large.bin"
hand_over large.bin "the large file"
wait_for "$patience" grep -q 'Status icon: menu-[0-9]' "$log" || fail "the large upload did not start"
refused=()
for ((i = 1; i <= 200; i++)); do
  line_file "busy-$i.txt" "busy $i $work"
  hand_over "busy-$i.txt" "hand-over $i" >/dev/null || refused+=("$i")
done
[ "${#refused[@]}" -eq 0 ] || fail "${#refused[@]} of 200 hand-overs refused: ${refused[*]}"
files_added() { echo $(($(find "$upload_folder" -type f | wc -l) - files_before)); }
all_uploaded() { [ "$(files_added)" -ge 201 ]; }
wait_for 900 all_uploaded || fail "only $(files_added) of 201 files reached the peer"
# Uploads run one at a time, oldest first: a second copy of any file would reach the peer before this one.
line_file sentinel.txt "sentinel $work"
hand_over sentinel.txt "the file after the 200" &&
  { wait_for 60 uploaded_once "sentinel $work" || fail "the file after the 200 was not uploaded once"; }
not_once=()
for ((i = 1; i <= 200; i++)); do
  uploaded_once "busy $i $work" || not_once+=("$i:$(copies_on_peer "busy $i $work")")
done
[ "${#not_once[@]}" -eq 0 ] || fail "files not uploaded exactly once (number:copies): ${not_once[*]}"
entries=$(sqlite3 "$XDG_DATA_HOME/Ferrywing/History.sqlite" "SELECT count(*) FROM Upload WHERE originalFilename LIKE 'busy-%'")
[ "$entries" -eq 200 ] || fail "$entries history entries for the 200 files"
one_program || { fail "$(programs) programs run after the hand-overs; the end of the log:"; tail -n 40 "$log"; }
echo "200 hand-overs: $(files_added) files added on the peer"
stop_programs

if grep -l 'AddressSanitizer\|runtime error:' "$work"/*.log; then
  fail "sanitizer reports in the logs above"
fi
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "instance end-to-end: all checks passed"
