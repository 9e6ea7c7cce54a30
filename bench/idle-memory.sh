#!/usr/bin/env bash
# Resident memory of the tray program at rest, and of the web-windows program (with its web-engine helpers) while an
# editor is open, each in a throw-away home on an Xvfb display of its own. The tray program links no web engine, so
# its figure stays where it was before the editor existed. As root, the tray program then uploads two 4K screenshots
# to the tests' sshd, and its memory is shown after each has settled: the decoded images must not stay resident.
# Needs a build with FERRYWING_TESTS=ON: FERRYWING_BUILD_DIR=... bench/idle-memory.sh [seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/build-folder.sh
source "$root/bench/build-folder.sh"
settle=${1:-10}

# shellcheck source=bench/scratch.sh
source "$root/bench/scratch.sh"
mkdir -m 0700 "$work/run"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share" XDG_STATE_HOME="$work/home/.local/state"
# The web engine's sandbox refuses to run as root.
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

# The screenshots' connection: the tests' sshd, with the key in a keyring of this run.
if [ "$(id -u)" -eq 0 ]; then
  # shellcheck source=/dev/null
  source "$root/tests/support/peers/10-dbus-keyring.sh"
  # shellcheck source=/dev/null
  source "$root/tests/support/peers/30-sshd.sh"
  "$build_dir/tests/tray-end-to-end/tray_e2e_settings" "$XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist" \
    "127.0.0.1:$FW_TEST_SSH_PORT" "$FW_TEST_SSH_USER" "$FW_TEST_SSH_HOME" "https://files.example/shots" \
    "$FW_TEST_SSH_KEY.pub" "$FW_TEST_SSH_KEY" >/dev/null
  for shot in 1 2; do convert -size 3840x2160 gradient:navy-orange "$work/Screenshot $shot.png"; done
fi

# Runs on the Xvfb display; xvfb-run passes no shell functions on, so it is a script of its own.
cat >"$work/measure.sh" <<'MEASURE'
set -euo pipefail
build_dir=$1 work=$2 settle=$3

# Sums the resident memory of a process and all its descendants, in MiB.
tree_mib() {
  local pids=("$1") all=() pid child
  while [ ${#pids[@]} -gt 0 ]; do
    pid=${pids[0]}
    pids=("${pids[@]:1}")
    all+=("$pid")
    for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do pids+=("$child"); done
  done
  for pid in "${all[@]}"; do awk '/^VmRSS/ { print $2 }' /proc/"$pid"/status 2>/dev/null; done |
    awk '{ kib += $1 } END { printf "%.1f", kib / 1024 }'
}

# One process's resident memory split into its heap and stacks and its mapped files (program code, libraries,
# fonts), and its proportional share: what loading a library adds is not memory an upload keeps.
detail_mib() {
  awk '/^(RssAnon|RssFile):/ { kib[$1] = $2 } END { printf "anonymous %.1f, files %.1f", kib["RssAnon:"] / 1024, kib["RssFile:"] / 1024 }' \
    /proc/"$1"/status
  awk '/^Pss:/ { printf ", PSS %.1f", $2 / 1024 }' /proc/"$1"/smaps_rollup
}

"$build_dir/app/ferrywing" >"$work/tray.log" 2>&1 &
tray=$!
sleep "$settle"
echo "ferrywing at rest: $(tree_mib "$tray") MiB ($(detail_mib "$tray"))"
for shot in 1 2; do
  [ -e "$work/Screenshot $shot.png" ] || continue
  "$build_dir/app/ferrywing" "$work/Screenshot $shot.png"
  for ((i = 0; i < 600; i++)); do
    [ "$(grep -c 'Status icon: menu-success' "$work/tray.log")" -ge "$shot" ] && break
    sleep 0.1
  done
  [ "$(grep -c 'Status icon: menu-success' "$work/tray.log")" -ge "$shot" ] || echo "upload $shot did not succeed"
  sleep "$settle"
  echo "ferrywing after uploading 4K screenshot $shot: $(tree_mib "$tray") MiB ($(detail_mib "$tray"))"
done
kill "$tray"
wait "$tray" 2>/dev/null || true

coproc webwindows { "$build_dir/app/ferrywing-webwindows" 2>"$work/webwindows.log"; }
echo '{"command":"open","window":"editor","title":"t","text":"<p>x</p>","html":"<p>x</p>"}' >&"${webwindows[1]}"
while read -r line <&"${webwindows[0]}"; do case "$line" in *loaded*) break ;; esac; done
sleep "$settle"
echo "ferrywing-webwindows with an editor open: $(tree_mib "$webwindows_PID") MiB (with its helper processes)"
pid=$webwindows_PID
eval "exec ${webwindows[1]}>&-"
wait "$pid" 2>/dev/null || true
MEASURE
xvfb-run -a -s "-screen 0 1280x800x24" bash "$work/measure.sh" "$build_dir" "$work" "$settle"
