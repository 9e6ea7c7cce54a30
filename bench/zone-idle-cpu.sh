#!/usr/bin/env bash
# CPU time the tray program spends at rest over a minute, with the drop zone off and on, each in a throw-away home
# on an Xvfb display of its own. The zone's watch waits on the X server's socket and does nothing between drags, so
# the two figures stay within 10 ms of each other:
#   FERRYWING_BUILD_DIR=... bench/zone-idle-cpu.sh [seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/build-folder.sh
source "$root/bench/build-folder.sh"
seconds=${1:-60}
allowed_ms=10

work=$(mktemp -d /tmp/ferrywing-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/support/end-to-end.sh
source "$root/tests/support/end-to-end.sh"

# Runs on the Xvfb display; xvfb-run passes no shell functions on, so it is a script of its own.
cat >"$work/measure.sh" <<'MEASURE'
set -euo pipefail
build_dir=$1 home=$2 seconds=$3

# CPU time of every thread of a process, in nanoseconds (the first field of each thread's schedstat).
cpu_ns() {
  cat /proc/"$1"/task/*/schedstat | awk '{ ns += $1 } END { printf "%d", ns }'
}

"$build_dir/app/ferrywing" >"$home/tray.log" 2>&1 &
tray=$!
sleep 5
before=$(cpu_ns "$tray")
sleep "$seconds"
after=$(cpu_ns "$tray")
kill "$tray"
wait "$tray" 2>/dev/null || true
echo $(((after - before) / 1000000))
MEASURE

idle_ms() {
  local zone=$1 home="$work/$1"
  mkdir -p -m 0700 "$home/run"
  (
    export HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/.config"
    export XDG_DATA_HOME="$home/.local/share" XDG_STATE_HOME="$home/.local/state"
    # A session bus of the run's own that starts no service: one D-Bus would start for the display outlives the
    # run, and the portals it starts mount a file system in the run's folder.
    write_bus_config "$home/bus"
    if [ "$zone" = on ]; then
      mkdir -p "$XDG_CONFIG_HOME/Ferrywing"
      python3 -c 'import plistlib, sys; plistlib.dump({"zone": True, "zonePosition": 7, "zoneSize": 1},
                  open(sys.argv[1], "wb"), fmt=plistlib.FMT_BINARY)' "$XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist"
    fi
    dbus-run-session --config-file="$work/bus.conf" -- \
      xvfb-run -a -s "-screen 0 1280x800x24" bash "$work/measure.sh" "$build_dir" "$home" "$seconds"
  )
}

off=$(idle_ms off)
on=$(idle_ms on)
echo "ferrywing at rest for $seconds s: zone off $off ms CPU, zone on $on ms CPU"
difference=$((on > off ? on - off : off - on))
if [ "$difference" -gt "$allowed_ms" ]; then
  echo "the zone adds $difference ms, more than $allowed_ms ms"
  exit 1
fi
echo "difference $difference ms (within $allowed_ms ms)"
