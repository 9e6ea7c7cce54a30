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
exec "$@"
