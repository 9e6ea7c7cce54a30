#!/usr/bin/env bash
# Posts a file (BENCH_MIB, 256 MiB unless set) with curl to the local endpoint (written to disk while its SHA-512
# signature is checked) and to a Python sink that only reads and drops it; then, with the tests' sshd, posts it to
# the endpoint until the endpoint has sent it on by SFTP, against `curl -T` to the same server. The runs alternate;
# it prints min/median/max of the times and of the per-run ratios, and the endpoint's peak memory, which must stay
# small whatever the file's size (BENCH_MIB=1024 shows it for 1 GiB). Needs root for the sshd (without it, only the
# first comparison) and a build with FERRYWING_TESTS=ON: FERRYWING_BUILD_DIR=... bench/endpoint-upload.sh [runs]
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
runs=${1:-5}
export XDG_CONFIG_HOME="$peer_folder/config" TMPDIR="$peer_folder"

sink_port_file="$peer_folder/sink.port"
python3 - "$sink_port_file" <<'PY' &
import socket, sys
server = socket.create_server(("127.0.0.1", 0))
open(sys.argv[1], "w").write(str(server.getsockname()[1]))
while True:
    connection, _ = server.accept()
    head = b""
    while b"\r\n\r\n" not in head:
        head += connection.recv(65536)
    headers, body = head.split(b"\r\n\r\n", 1)
    length = int([line.split(b":")[1] for line in headers.split(b"\r\n") if line.lower().startswith(b"content-length")][0])
    left = length - len(body)
    while left > 0:
        left -= len(connection.recv(1 << 20))
    connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
    connection.close()
PY
cleanups+=("kill $!")
while [ ! -s "$sink_port_file" ]; do sleep 0.1; done

# -T streams the file; --data-binary would read all of it into memory first.
post() { curl -sS --fail -o /dev/null -X POST -H "Expect:" -H "Content-Type: application/octet-stream" -T "$file" "$@"; }

sink() { post "http://127.0.0.1:$(cat "$sink_port_file")/upload"; }

# Posts the file to a fresh endpoint and prints the seconds until it has taken it (and, given an SSH server, sent it
# on); the signature is computed before.
endpoint() {
  local timestamp port key signature start size peak
  timestamp=$(date +%s.%N | awk '{ printf "%.6f", $1 - 978307200 }')
  coproc server { "$build_dir/bench/endpoint_receive" "$@" 2>>"$peer_folder/endpoint.log"; }
  read -r port key <&"${server[0]}"
  signature=$( (cat "$file"; printf '%s' "upload.bin$timestamp$key") | openssl dgst -sha512 -binary | base64 -w0)
  start=$(date +%s.%N)
  post -H "X-Ferrywing-Filename: upload.bin" -H "X-Ferrywing-Connection;" \
    -H "X-Ferrywing-Timestamp: $timestamp" -H "X-Ferrywing-Signature: $signature" "http://localhost:$port/upload"
  read -r size peak <&"${server[0]}"
  awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.3f\n", b - a }'
  # shellcheck disable=SC2154 # set by coproc
  wait "$server_PID"
  [ "$size" -eq $((file_mib << 20)) ] || { echo "the endpoint received $size bytes" >&2; exit 1; }
  echo "$peak" >>"$peer_folder/peaks"
}

sink_times=() endpoint_times=()
for ((run = 0; run < runs; run++)); do
  sink_times+=("$(seconds_of sink)")
  endpoint_times+=("$(endpoint)")
done
echo "$file_mib MiB, $runs alternating runs"
report "curl to a sink:" sink_times
report "curl to the endpoint:" endpoint_times sink_times
peaks() {
  local figures
  mapfile -t figures <"$peer_folder/peaks"
  spread "${figures[@]}"
}
echo "  endpoint peak memory: $(peaks) KiB"

# shellcheck source=/dev/null
source "$root/tests/support/peers/30-sshd.sh"
[ -n "${FW_TEST_SSH_PORT:-}" ] || exit 0
remote="$FW_TEST_SSH_HOME/upload.bin"
verify() { cmp -s "$file" "$remote" || { echo "uploaded file differs after $1" >&2; exit 1; }; }
curl_sftp() {
  curl -sS --fail -k --key "$FW_TEST_SSH_KEY" --pubkey "$FW_TEST_SSH_KEY.pub" -T "$file" \
    "sftp://$FW_TEST_SSH_USER@127.0.0.1:$FW_TEST_SSH_PORT/$remote"
}
: >"$peer_folder/peaks"
curl_times=() relay_times=()
for ((run = 0; run < runs; run++)); do
  curl_times+=("$(seconds_of curl_sftp)")
  verify "curl -T sftp://"
  relay_times+=("$(endpoint "127.0.0.1:$FW_TEST_SSH_PORT" "$FW_TEST_SSH_USER" "$FW_TEST_SSH_KEY" "$remote")")
  verify "the endpoint's SFTP"
done
report "curl -T sftp://:" curl_times
report "endpoint, then SFTP:" relay_times curl_times
echo "  goal: at most 1.2x at the median; endpoint peak memory: $(peaks) KiB"
