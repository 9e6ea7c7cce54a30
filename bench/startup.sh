#!/usr/bin/env bash
# Time from start until the local endpoint answers GET /status, for the tray program (in a fresh home) and for a
# minimal Qt tray program (bench/bare_tray, a plainly drawn icon) answering on the same port, alternating, on an
# Xvfb display with trayer as the tray host; and the shared libraries each has mapped by then. Prints min/median/max
# of the times, of the per-run ratios and of the library counts. BENCH_HISTORY=N starts it as a returning user
# instead: past the first start, with a connection and a history of N uploads, the same home every run. As root it
# runs in a network namespace of its own, so a program already listening on the endpoint's port does not answer for
# them. Needs a build with FERRYWING_TESTS=ON:
# FERRYWING_BUILD_DIR=... [BENCH_HISTORY=N] bench/startup.sh [runs]
set -euo pipefail
if [ "$(id -u)" -eq 0 ] && [ -z "${FERRYWING_BENCH_NETWORK:-}" ]; then
  # Local ports start above the endpoint's: a poll that got its port would connect to itself and keep the program
  # from listening there for a minute.
  # shellcheck disable=SC2016 # expanded by the inner shell
  exec unshare --net env FERRYWING_BENCH_NETWORK=own bash -c \
    'ip link set lo up && sysctl -qw net.ipv4.ip_local_port_range="40000 60999" && exec "$0" "$@"' "$0" "$@"
fi
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/build-folder.sh
source "$root/bench/build-folder.sh"
runs=${1:-15}
history=${BENCH_HISTORY:-}
port=34344

# shellcheck source=bench/scratch.sh
source "$root/bench/scratch.sh"
# shellcheck source=tests/support/end-to-end.sh
source "$root/tests/support/end-to-end.sh"
# A session bus with a Secret Service, as a desktop session has: without one, the first keychain read would start
# both.
# shellcheck source=/dev/null
source "$root/tests/support/peers/10-dbus-keyring.sh"
# shellcheck source=bench/table.sh
source "$root/bench/table.sh"

if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  echo "port $port is in use: stop the program listening there first" >&2
  exit 1
fi
start_display_and_home 1280x800
# A returning user's home: settings with a connection (never used here) and the history, started once so that the
# first start's work is done.
returning_home() {
  "$build_dir/tests/tray-end-to-end/tray_e2e_settings" "$XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist" \
    127.0.0.1:22 user /srv/files https://files.example "$work/key.pub" "$work/key" >/dev/null
  "$build_dir/bench/history_seed" "$history" >/dev/null
  python3 "$root/bench/start-until-answer.py" "$port" "$build_dir/app/ferrywing" >/dev/null
}

[ -z "$history" ] || returning_home
ours_times=() bare_times=() ours_libraries=() bare_libraries=()
for ((run = 0; run < runs; run++)); do
  # Else a fresh home each time: the first start is the one a user waits for.
  [ -n "$history" ] || { rm -rf "$home" && use_private_home; }
  read -r seconds libraries _ < <(python3 "$root/bench/start-until-answer.py" "$port" "$build_dir/app/ferrywing")
  ours_times+=("$seconds") ours_libraries+=("$libraries")
  read -r seconds libraries _ < <(python3 "$root/bench/start-until-answer.py" "$port" "$build_dir/bench/bare_tray" "$port")
  bare_times+=("$seconds") bare_libraries+=("$libraries")
done
echo "start until the endpoint answers, $runs alternating runs${history:+, a returning user with $history uploads}"
report "bare Qt tray:" bare_times
report "ferrywing:" ours_times bare_times
echo "shared libraries mapped: ferrywing $(spread "${ours_libraries[@]}"), bare Qt tray $(spread "${bare_libraries[@]}")"
if [ -z "$history" ]; then
  ratio_row "start until /status (first) / bare Qt tray" "ferrywing start" 1.5 ours_times bare_times
else
  ratio_row "start until /status (returning, $history uploads) / bare Qt tray" "ferrywing start" 1.3 ours_times \
    bare_times
fi
