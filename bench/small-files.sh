# shellcheck shell=bash
# Sourced by the queue benchmarks: `make_files NAME` makes $count small text files of 1-4 KB with names of their own
# under $work/items/NAME and lists them in `files` (made by the shell alone: a process per file is slow on a loaded
# machine).
noise=$(head -c 3072 /dev/urandom | base64 -w 0)
make_files() {
  local i
  mkdir -p "$work/items/$1"
  files=()
  for ((i = 1; i <= count; i++)); do
    printf '%s %d %s\n' "$1" "$i" "${noise:0:$((1024 + i % 3072))}" >"$work/items/$1/$1-F$i.txt"
    files+=("$work/items/$1/$1-F$i.txt")
  done
}
