#!/usr/bin/env bash
# Posts a 256 MiB file with curl to the local endpoint (written to disk while its SHA-512 signature is checked) and
# to a Python sink that only reads and drops it, and prints the time of each, the ratio, and the endpoint's peak
# memory, which must stay small whatever the file's size. Needs a build with FERRYWING_TESTS=ON:
# FERRYWING_BUILD_DIR=... bench/endpoint-upload.sh [runs]
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
runs=${1:-3}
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

post() { curl -sS --fail -o /dev/null -H "Expect:" -H "Content-Type: application/octet-stream" "$@" --data-binary "@$file"; }

sink() { post "http://127.0.0.1:$(cat "$sink_port_file")/upload"; }

# Prints the seconds of the post alone; the signature is computed before.
endpoint() {
  local timestamp
  timestamp=$(date +%s.%N | awk '{ printf "%.6f", $1 - 978307200 }')
  coproc server { "$build_dir/bench/endpoint_receive"; }
  local port key signature seconds size peak
  read -r port key <&"${server[0]}"
  signature=$( (cat "$file"; printf '%s' "upload.bin$timestamp$key") | openssl dgst -sha512 -binary | base64 -w0)
  seconds=$(seconds_of post -H "X-Ferrywing-Filename: upload.bin" -H "X-Ferrywing-Connection;" \
    -H "X-Ferrywing-Timestamp: $timestamp" -H "X-Ferrywing-Signature: $signature" "http://localhost:$port/upload")
  read -r size peak <&"${server[0]}"
  wait "$server_PID"
  [ "$size" -eq $((256 << 20)) ] || { echo "the endpoint received $size bytes" >&2; exit 1; }
  echo "$peak" >"$peer_folder/peak"
  echo "$seconds"
}

sink_times=() endpoint_times=()
for ((run = 0; run < runs; run++)); do
  sink_times+=("$(seconds_of sink)")
  endpoint_times+=("$(endpoint)")
done
sink_best=$(best "${sink_times[@]}")
endpoint_best=$(best "${endpoint_times[@]}")
printf 'curl to a sink:      %6.3f s (best of %d)\n' "$sink_best" "$runs"
printf 'curl to the endpoint: %6.3f s  ratio %.3fx, peak memory %d KiB\n' "$endpoint_best" \
  "$(ratio "$endpoint_best" "$sink_best")" "$(cat "$peer_folder/peak")"
