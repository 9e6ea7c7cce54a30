#!/bin/sh
# Runs a command in a network namespace of its own with only a loopback interface, whose default route makes
# programs count the network as up. Where namespaces are not allowed, the command runs as it is.
if [ "${1:-}" != "--inside" ]; then
  for unshare in "unshare --net" "unshare --map-root-user --net"; do
    if $unshare true 2>/dev/null; then
      exec $unshare sh "$0" --inside "$@"
    fi
  done
  exec "$@"
fi
shift
ip link set lo up
ip route add default dev lo
# The endpoint's fixed port lies in the default range of local ports: a client polling it before the program listens
# could be given that very port, connect to itself and keep the program from listening there for a minute.
sysctl -qw net.ipv4.ip_local_port_range="40000 60999" 2>/dev/null || true
exec "$@"
