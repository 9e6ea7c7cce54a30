#!/usr/bin/env bash
# Crafted property lists where the program reads them, each against an ordinary file of the same size read whole,
# alternating, each run a first start on an Xvfb display with trayer as the tray host:
#  - the start until the local endpoint answers GET /status, with a crafted settings file of 120 KB (one string of
#    90,000 characters shared by 30,000 references, 2.7 billion characters once copied), refused before it is read,
#    and with one of 130,000 small values (260 KB), read whole; the ordinary files hold as many distinct strings;
#  - the import of Ferrywing 3 preferences through the popover's offer, from the click until the file is taken (or
#    refused, the open panel coming instead): a file of small values just under the import's limit, and one over it;
#  - the import of a connection file of 255 KB, just under the import's limit, whose archive holds 130,000 small
#    values, from the OK of its passphrase until it is refused for its name (read whole first); the ordinary file
#    holds one string of the same size.
# Prints min/median/max of the seconds and of the program's peak resident memory (VmHWM) by then, the per-run ratio
# of the seconds and the per-run difference of the memory. Needs a build with FERRYWING_TESTS=ON:
# FERRYWING_BUILD_DIR=... bench/crafted-settings.sh [runs]
set -euo pipefail
if [ "$(id -u)" -eq 0 ] && [ -z "${FERRYWING_BENCH_NETWORK:-}" ]; then
  # shellcheck disable=SC2016 # expanded by the inner shell
  exec unshare --net env FERRYWING_BENCH_NETWORK=own bash -c \
    'ip link set lo up && sysctl -qw net.ipv4.ip_local_port_range="40000 60999" && exec "$0" "$@"' "$0" "$@"
fi
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/build-folder.sh
source "$root/bench/build-folder.sh"
runs=${1:-7}
port=34344

# shellcheck source=bench/scratch.sh
source "$root/bench/scratch.sh"
# shellcheck source=tests/support/end-to-end.sh
source "$root/tests/support/end-to-end.sh"
# shellcheck source=bench/table.sh
source "$root/bench/table.sh"

start_display_and_home 1280x800
log="$work/ferrywing.log"
passphrase="correct horse"
reference() { python3 "$root/tests/support/plist_reference.py" "$@"; }
# A binary property list of the Python expression given.
plist() { python3 -c 'import plistlib, sys; plistlib.dump(eval(sys.argv[2]), open(sys.argv[1], "wb"), fmt=plistlib.FMT_BINARY)' "$@"; }
size_of() { stat -c %s "$1"; }
# The expression of a dictionary of distinct strings of about the size given.
ordinary_of() { echo "{'k': ['%07d' % i + 'x' * 93 for i in range($1 // 102)]}"; }

reference write-plist "$work/long-strings.plist" "{'k': ['x' * 90000] * 30000}"
plist "$work/long-strings-ordinary.plist" "$(ordinary_of "$(size_of "$work/long-strings.plist")")"
plist "$work/small-values.plist" "{'k': [i % 1000 for i in range(130000)]}"
plist "$work/small-values-ordinary.plist" "$(ordinary_of "$(size_of "$work/small-values.plist")")"

# The import's limit (PreferencesImport::largestFile); two bytes a value, a few more or fewer than it takes.
largest_preferences=$((256 * 1024))
preferences_of() { echo "{'appendFilehash': True, 'k': [i % 1000 for i in range($1 // 2)]}"; }
mkdir -p "$work/under" "$work/under-ordinary" "$work/over" "$work/over-ordinary"
plist "$work/under/net.quorvo.Ferrywing.plist" "$(preferences_of $((largest_preferences - 8000)))"
plist "$work/over/net.quorvo.Ferrywing.plist" "$(preferences_of $((largest_preferences + 4000)))"
[ "$(size_of "$work/under/net.quorvo.Ferrywing.plist")" -le "$largest_preferences" ] &&
  [ "$(size_of "$work/over/net.quorvo.Ferrywing.plist")" -gt "$largest_preferences" ] ||
  { echo "the preferences files do not lie either side of the limit"; exit 1; }
for kind in under over; do
  plist "$work/$kind-ordinary/net.quorvo.Ferrywing.plist" \
    "$(ordinary_of "$(size_of "$work/$kind/net.quorvo.Ferrywing.plist")")"
done

reference write-connection "$work/small-values.ferrywingconnection" 'shared_text(130000, 1, version=2, name=5)' \
  "$passphrase"
reference write-connection "$work/one-string.ferrywingconnection" 'shared_text(1, 130000, version=2, name=5)' \
  "$passphrase"

# A first start: the program's folders are new each time; the welcome window is not part of the run.
fresh_start() {
  rm -rf "$XDG_CONFIG_HOME/Ferrywing" "$XDG_DATA_HOME/Ferrywing" "$HOME/Library"
  mkdir -p "$XDG_CONFIG_HOME/Ferrywing"
  plist "$XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist" "{'WelcomeFerrywing4Seen': True}"
}

# The program's peak resident memory in MB.
peak_memory() { awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$app_pid/status"; }

# Runs the command and prints the seconds until the program's log has a line with the text given after it.
#   seconds_until_logged TEXT COMMAND...
seconds_until_logged() {
  local text=$1 from start
  shift
  from=$(($(wc -l <"$log") + 1))
  start=$(date +%s.%N)
  "$@"
  until tail -n +"$from" "$log" | grep -q -- "$text"; do
    kill -0 "$app_pid" || return 1
    sleep 0.005
  done
  awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.3f", b - a }'
}

# One start with the settings file given: seconds until /status answers, and the peak memory then.
start_with() {
  fresh_start
  cp "$1" "$XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist"
  python3 "$root/bench/start-until-answer.py" "$port" "$build_dir/app/ferrywing" | awk '{ print $1, $3 }'
}

# The popover's offer clicked with the preferences file given at its place: seconds until the file is taken or
# refused, and the peak memory then.
import_preferences() {
  local x y left top width height
  fresh_start
  mkdir -p "$HOME/Library/Preferences"
  cp "$1" "$HOME/Library/Preferences/"
  start_launched "$build_dir/app/ferrywing"
  wait_for "$patience" has_icon || return 1
  read -r x y < <(position_of "$(icon_windows | head -n 1)")
  xdotool mousemove $((x + 11)) $((y + 11)) click 1
  wait_for "$patience" grep -q 'Popover at' "$log" || return 1
  wait_windows_settled
  read -r left top width height < <(grep -o 'Popover at [0-9]*,[0-9]* [0-9]*x[0-9]*' "$log" | tail -n 1 |
    tr ',x' '  ' | cut -d' ' -f3-)
  xdotool mousemove $((left + width / 2)) $((top + height / 2 + 48))
  echo "$(seconds_until_logged 'mporting .*net.quorvo.Ferrywing.plist' xdotool click 1) $(peak_memory)"
  stop_program
}

# The window with the title given that follows the one given, focused, with the text typed into it.
type_into_next() {
  local window
  wait_for "$patience" other_window "$1" "$2" || return 1
  window=$(other_window "$1" "$2")
  wait_settled "$window" || true
  timeout "$patience" xdotool windowfocus --sync "$window" || true
  xdotool key ctrl+a
  xdotool type --delay 5 "$3"
  echo "$window"
}

# The connection file given imported from the Connection pane: seconds from the passphrase's OK until it is
# refused, and the peak memory then.
import_connection() {
  local dialog panel x y
  fresh_start
  start_launched "$build_dir/app/ferrywing"
  wait_for "$patience" has_icon || return 1
  open_tray_menu
  xdotool key Up Up Up Return
  wait_for "$patience" window_geometry Preferences || return 1
  wait_settled "$(window_named Preferences)"
  click_in Preferences 114 28
  wait_for "$patience" window_geometry Connection || return 1
  wait_settled "$(window_named Connection)"
  click_in Connection 314 436
  dialog=$(type_into_next "Import Connection" none "$1") || return 1
  xdotool key Return
  panel=$(type_into_next "Import Connection" "$dialog" "$passphrase") || return 1
  read -r x y < <(position_of "$panel")
  xdotool mousemove $((x + 262)) $((y + 71))
  echo "$(seconds_until_logged 'Exception: The field "name" holds' xdotool click 1) $(peak_memory)"
  stop_program
}

# Sets seconds and mb from the last line of a run of $1 on $2, and ends the bench when they are not figures.
measure() {
  read -r seconds mb < <("$1" "$2" | tail -n 1)
  [[ "$seconds" =~ ^[0-9]+(\.[0-9]+)?$ && "$mb" =~ ^[0-9]+(\.[0-9]+)?$ ]] ||
    { echo "$1 $2 gave no time and memory: $seconds $mb" >&2; exit 1; }
}

# Alternating runs of the crafted and the ordinary input: a table's ratio row, the memory's difference and a row of
# the seconds the crafted file takes beyond the ordinary one (the goal: 1 s), each naming the process of ours timed.
#   compare LABEL PROCESS COMMAND CRAFTED ORDINARY
compare() {
  local label=$1 timed=$2 command=$3 crafted=$4 ordinary=$5 run seconds mb
  local crafted_times=() ordinary_times=() crafted_memory=() ordinary_memory=() differences=() extra=()
  for ((run = 0; run < runs; run++)); do
    measure "$command" "$crafted"
    crafted_times+=("$seconds") crafted_memory+=("$mb")
    measure "$command" "$ordinary"
    ordinary_times+=("$seconds") ordinary_memory+=("$mb")
    differences+=("$(awk -v a="${crafted_memory[run]}" -v b="$mb" 'BEGIN { printf "%.1f", a - b }')")
    extra+=("$(awk -v a="${crafted_times[run]}" -v b="$seconds" 'BEGIN { printf "%.3f", a - b }')")
  done
  echo "$label: $(size_of "$crafted") bytes against $(size_of "$ordinary"), $runs alternating runs"
  report "ordinary:" ordinary_times
  report "crafted:" crafted_times ordinary_times
  echo "peak resident memory: crafted $(spread "${crafted_memory[@]}") MB, ordinary $(spread "${ordinary_memory[@]}") MB," \
    "crafted - ordinary $(spread "${differences[@]}") MB"
  ratio_row "$label, crafted / ordinary" "$timed" 1.2 crafted_times ordinary_times
  absolute_row "$label, crafted - ordinary" "$timed" s 1 "${extra[@]}"
  absolute_row "$label, peak memory crafted - ordinary" "$timed" MB 50 "${differences[@]}"
}

compare "start, settings of long strings (120 KB)" "ferrywing start" start_with "$work/long-strings.plist" \
  "$work/long-strings-ordinary.plist"
compare "start, settings of 130,000 values (260 KB)" "ferrywing start" start_with "$work/small-values.plist" \
  "$work/small-values-ordinary.plist"
compare "Ferrywing 3 import, small values under the limit" "ferrywing tray" import_preferences \
  "$work/under/net.quorvo.Ferrywing.plist" "$work/under-ordinary/net.quorvo.Ferrywing.plist"
compare "Ferrywing 3 import, small values over the limit" "ferrywing tray" import_preferences \
  "$work/over/net.quorvo.Ferrywing.plist" "$work/over-ordinary/net.quorvo.Ferrywing.plist"
compare "connection import, 130,000 values (255 KB)" "ferrywing tray" import_connection \
  "$work/small-values.ferrywingconnection" "$work/one-string.ferrywingconnection"
