#!/bin/sh
# Ferrywing CLI: uploads files, or the text piped in, with Ferrywing, which starts when it is not running yet.
# Installed and removed in Ferrywing's preferences.
#   fw FILE...          upload the files (the first at once, the others queued)
#   COMMAND | fw        upload the text read from standard input
ferrywing=@FERRYWING@
if [ ! -x "$ferrywing" ]; then
  # Left behind by a removed install: say so rather than hand the files to nothing.
  ferrywing=$(command -v ferrywing) || {
    echo "fw: Ferrywing is not installed. Remove this command with: rm $0" >&2
    exit 1
  }
fi
if [ $# -eq 0 ]; then
  text=$(cat)
  printf '%s' "$text" | setsid "$ferrywing" --upload-text >/dev/null 2>&1 &
else
  setsid "$ferrywing" -- "$@" >/dev/null 2>&1 &
fi
