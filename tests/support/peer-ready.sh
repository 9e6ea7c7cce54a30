# Sourced by the peer scripts: waiting for a peer started in the background.
# shellcheck shell=bash

# Retries a command until it succeeds, for up to 120 s of the clock while process $1 runs: on a busy machine a peer
# takes far longer to come up than on a quiet one, and only one that hangs takes that long.
#   peer_ready PID COMMAND...
peer_ready() {
  local pid=$1 deadline=$((SECONDS + 120))
  shift
  until "$@" >/dev/null 2>&1; do
    kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
