#!/usr/bin/env bash
# Start of the tray program until the local endpoint answers GET /status, with a crafted settings file of 120 KB
# (one string of 90,000 characters shared by 30,000 references, 2.7 billion characters once copied) and with an
# ordinary settings file of the same size (as many distinct strings), alternating, each as a first start on an
# Xvfb display with trayer as the tray host. Prints min/median/max of the seconds and of the peak resident memory
# (VmHWM) by then, the per-run ratio of the seconds and the per-run difference of the memory: the crafted file is
# refused before it is read. Needs a build with FERRYWING_TESTS=ON:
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
python3 "$root/tests/support/plist_reference.py" write-plist "$work/crafted.plist" "{'k': ['x' * 90000] * 30000}"
# As many bytes in distinct strings: read whole, as a settings file is.
size=$(stat -c %s "$work/crafted.plist")
python3 "$root/tests/support/plist_reference.py" write-plist "$work/ordinary.plist" \
  "{'k': ['%07d' % i + 'x' * 93 for i in range($size // 102)]}"

# One start with the settings file given, as a first start: the program's folders are new each time.
start_with() {
  rm -rf "$XDG_CONFIG_HOME/Ferrywing" "$XDG_DATA_HOME/Ferrywing"
  mkdir -p "$XDG_CONFIG_HOME/Ferrywing"
  cp "$1" "$XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist"
  python3 "$root/bench/start-until-answer.py" "$port" "$build_dir/app/ferrywing"
}

crafted_times=() ordinary_times=() crafted_memory=() ordinary_memory=() differences=()
for ((run = 0; run < runs; run++)); do
  read -r seconds _ crafted_mb < <(start_with "$work/crafted.plist")
  crafted_times+=("$seconds") crafted_memory+=("$crafted_mb")
  read -r seconds _ ordinary_mb < <(start_with "$work/ordinary.plist")
  ordinary_times+=("$seconds") ordinary_memory+=("$ordinary_mb")
  differences+=("$(awk -v a="$crafted_mb" -v b="$ordinary_mb" 'BEGIN { printf "%.1f", a - b }')")
done
echo "start until /status with a settings file of $size bytes, $runs alternating runs"
report "ordinary settings:" ordinary_times
report "crafted settings:" crafted_times ordinary_times
echo "peak resident memory: crafted $(spread "${crafted_memory[@]}") MB, ordinary $(spread "${ordinary_memory[@]}") MB," \
  "crafted - ordinary $(spread "${differences[@]}") MB"
ratio_row "start with crafted / ordinary settings (120 KB)" 1.2 crafted_times ordinary_times
absolute_row "peak memory, crafted - ordinary settings" MB 50 "${differences[@]}"
