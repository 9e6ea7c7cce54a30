#!/bin/sh
# Ferrywing CLI: uploads files, or the text piped in, with Ferrywing, which starts when it is not running yet.
# Installed and removed in Ferrywing's preferences.
#   fw FILE...          upload the files (the first at once, the others queued)
#   COMMAND | fw        upload the text read from standard input
ferrywing=@FERRYWING@
[ -x "$ferrywing" ] || ferrywing=ferrywing
if [ $# -eq 0 ]; then
  text=$(cat)
  printf '%s' "$text" | setsid "$ferrywing" --upload-text >/dev/null 2>&1 &
else
  setsid "$ferrywing" -- "$@" >/dev/null 2>&1 &
fi
