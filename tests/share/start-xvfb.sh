#!/bin/sh
# Starts Xvfb with one screen of the given geometry on the lowest display number no other X server holds, prints the
# number once the server takes clients, and stays until it is stopped (TERM or INT) or the server ends.
# Xvfb's own -displayfd cannot be used for the choice: it then takes no lock file and only sees the servers of its
# own network namespace, so suites in namespaces of their own would all be given :0 and overwrite each other's
# sockets and compiled keymaps.
#   start-xvfb.sh 1280x800x24
geometry=$1
errors=$(mktemp /tmp/ferrywing-xvfb-XXXXXX)
server=
trap 'rm -f "$errors"; [ -z "$server" ] || kill "$server" 2>/dev/null' EXIT
trap 'exit 143' TERM INT
ready=0
# Xvfb signals its parent with USR1 once it takes clients when it starts with USR1 ignored.
trap 'ready=1' USR1

# A number whose abstract socket another server holds is passed over before trying: that server may belong to
# another root folder (a chroot) sharing this network namespace, and clients would reach it instead.
taken_elsewhere() { grep -q "@/tmp/.X11-unix/X$1\$" /proc/net/unix; }

display=0
while [ "$display" -lt 1000 ]; do
  if taken_elsewhere "$display"; then
    display=$((display + 1))
    continue
  fi
  # -noreset: a client that connects while the server resets after its last client left can be turned away.
  (trap '' USR1 && exec Xvfb ":$display" -screen 0 "$geometry" -nolisten tcp -noreset) 2>"$errors" &
  server=$!
  while [ "$ready" -eq 0 ] && kill -0 "$server" 2>/dev/null; do sleep 0.05; done
  if [ "$ready" -eq 1 ]; then
    trap '' USR1
    echo "$display"
    wait "$server"
    server=
    cat "$errors" >&2
    exit 1
  fi
  server=
  grep -q "Server is already active for display" "$errors" || { cat "$errors" >&2; exit 1; }
  display=$((display + 1))
done
echo "start-xvfb.sh: no free display number" >&2
exit 1
