#!/usr/bin/env bash
# The user's GET /status of the real tray program (started as a user starts it, on an Xvfb display with trayer as the
# tray host) while another account, made by the run and removed at its end, holds HELD loopback connections (18,000
# unless given) and floods the endpoint's port with connects from 4 processes. Prints the median, the 99th percentile
# and the worst of REQUESTS (200 unless given) requests made one after another, each given 10 s, and how many got no
# answer. Run it on two builds to compare them. Needs root (the account, a network namespace of its own) and a build
# with FERRYWING_TESTS=ON:
# FERRYWING_BUILD_DIR=... bench/status-under-other-account.sh [HELD] [REQUESTS]
set -euo pipefail
if [ -z "${FERRYWING_BENCH_NETWORK:-}" ]; then
  [ "$(id -u)" -eq 0 ] || { echo "needs root" >&2; exit 1; }
  # Local ports start above the endpoint's: a connect that got its port would connect to itself. They are many, for
  # the held connections and the flood.
  # shellcheck disable=SC2016 # expanded by the inner shell
  exec unshare --net env FERRYWING_BENCH_NETWORK=own bash -c \
    'ip link set lo up && sysctl -qw net.ipv4.ip_local_port_range="34400 65000" && exec "$0" "$@"' "$0" "$@"
fi
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/build-folder.sh
source "$root/bench/build-folder.sh"
held=${1:-18000}
requests=${2:-200}
port=34344

# shellcheck source=bench/scratch.sh
source "$root/bench/scratch.sh"
# shellcheck source=tests/support/end-to-end.sh
source "$root/tests/support/end-to-end.sh"

other="fw-bench-$$"
useradd --no-create-home --shell /usr/sbin/nologin "$other"
cleanups+=("userdel $other")
load=$(mktemp /tmp/ferrywing-bench-load-XXXXXX.py)
cleanups+=("rm -f $load")
cp "$root/bench/other-account-load.py" "$load"
chmod 644 "$load"

start_display_and_home 1280x800
log="$work/ferrywing.log"
start_launched "$build_dir/app/ferrywing"
wait_for 30 grep -q "Interface listening on port $port" "$log" || { cat "$log"; echo "the endpoint did not start" >&2; exit 1; }

runuser -u "$other" -- /usr/bin/python3 "$load" "$held" "$port" 4 >"$work/load.out" 2>&1 &
loader=$!
background+=("$loader")
# Holding, or ended: either way there is nothing more to wait for.
load_settled() { grep -q holding "$work/load.out" || ! kill -0 "$loader" 2>/dev/null; }
wait_for 120 load_settled
grep -q holding "$work/load.out" || { cat "$work/load.out"; echo "the other account's load did not hold its connections" >&2; exit 1; }

python3 - "$port" "$requests" "$held" <<'PY'
import socket, statistics, sys, time
port, count, held = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
times, failed = [], 0
for _ in range(count):
    start = time.monotonic()
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=10) as connection:
            connection.sendall(b"GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
            if not connection.recv(64).startswith(b"HTTP/1.1 200"):
                raise OSError("no answer")
        times.append((time.monotonic() - start) * 1000)
    except OSError:
        failed += 1
times.sort()
p99 = times[min(len(times) - 1, int(len(times) * 0.99))] if times else float("nan")
median = statistics.median(times) if times else float("nan")
worst = times[-1] if times else float("nan")
print(f"GET /status while another account holds {held:,} connections and floods connects: {count} requests")
print(f"  median {median:.1f} ms, p99 {p99:.1f} ms, worst {worst:.1f} ms, unanswered {failed}")
PY
echo "  the tray program's CPU time: $(ps -o times= -p "$app_pid") s; log lines: $(wc -l <"$log")"
stop_program
