# Shared by the end-to-end scripts that drive the real programs: counted failures and waiting with retries.
# shellcheck shell=bash
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Retries a command for up to $1 seconds.
wait_for() {
  local seconds=$1
  shift
  for ((i = 0; i < seconds * 10; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
