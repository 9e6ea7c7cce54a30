#!/bin/sh
# Runs a command in a network namespace of its own with only a loopback interface, whose default route makes
# programs count the network as up. There the endpoint's fixed port is the command's alone, so suites that start the
# real program run side by side. The test peers of test.sh (the FW_TEST_*_PORT variables) answer inside on their
# usual loopback ports, through socat and a Unix socket each. Where namespaces are not allowed, the command runs as
# it is.
#   in-private-network.sh COMMAND...

# Serves every Unix socket in folder $1 on the loopback port it is named after.
serve_ports_from() {
  for socket in "$1"/*; do
    [ -S "$socket" ] || continue
    socat TCP-LISTEN:"${socket##*/}",bind=127.0.0.1,fork,reuseaddr UNIX-CONNECT:"$socket" 2>/dev/null &
    bridge_pids="$bridge_pids $!"
  done
  for socket in "$1"/*; do
    [ -S "$socket" ] || continue
    wait_until listening "${socket##*/}"
  done
}

# Serves loopback ports $2... on Unix sockets named after them in folder $1.
serve_sockets_to() {
  folder=$1
  shift
  for port in "$@"; do
    socat UNIX-LISTEN:"$folder/$port",fork TCP:127.0.0.1:"$port" 2>/dev/null &
    bridge_pids="$bridge_pids $!"
  done
  for port in "$@"; do
    wait_until test -S "$folder/$port"
  done
}

listening() { grep -q ":$(printf '%04X' "$1") 00000000:0000 0A" /proc/net/tcp; }

wait_until() {
  tries=0
  until "$@"; do
    tries=$((tries + 1))
    [ "$tries" -lt 500 ] || { echo "in-private-network.sh: gave up waiting for: $*" >&2; exit 1; }
    sleep 0.01
  done
}

bridge_pids=
end_bridges() {
  # shellcheck disable=SC2086
  [ -z "$bridge_pids" ] || kill $bridge_pids 2>/dev/null
}

if [ "${1:-}" = "--inside" ]; then
  bridges=$2
  shift 2
  ip link set lo up
  ip route add default dev lo
  # The endpoint's fixed port lies in the default range of local ports: a client polling it before the program
  # listens could be given that very port, connect to itself and keep the program from listening there for a minute.
  sysctl -qw net.ipv4.ip_local_port_range="40000 60999" 2>/dev/null || true
  [ -n "$bridges" ] || exec "$@"
  trap end_bridges EXIT
  serve_ports_from "$bridges"
  "$@"
  exit
fi

for unshare in "unshare --net" "unshare --map-root-user --net"; do
  $unshare true 2>/dev/null || continue
  ports=$(env | sed -n 's/^FW_TEST_[A-Z_]*PORT=\([0-9][0-9]*\)$/\1/p' | sort -u)
  [ -n "$ports" ] || exec $unshare sh "$0" --inside "" "$@"
  bridges=$(mktemp -d /tmp/ferrywing-bridges-XXXXXX)
  trap 'end_bridges; rm -rf "$bridges"' EXIT
  trap 'exit 143' TERM INT
  # shellcheck disable=SC2086
  serve_sockets_to "$bridges" $ports
  $unshare sh "$0" --inside "$bridges" "$@"
  exit
done
exec "$@"
