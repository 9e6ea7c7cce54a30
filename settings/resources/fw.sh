#!/bin/sh
# Ferrywing CLI: uploads files, or the text piped in, with Ferrywing, which starts when it is not running yet.
# Installed and removed in Ferrywing's preferences.
#   fw [--] FILE...     upload the files (the first at once, the others queued)
#   COMMAND | fw        upload the text read from standard input
#   fw --help           tell how to use it
ferrywing=@FERRYWING@
usage() {
  echo "Usage: fw [--] FILE...   upload the files with Ferrywing (the first at once, the others queued)"
  echo "       COMMAND | fw      upload the text read from standard input"
  echo "Ferrywing copies the link. Put -- before file names that begin with \"-\"."
}
case ${1-} in
  -h | --help) usage; exit 0 ;;
  --) shift ;;
  -?*) echo "fw: unknown option $1" >&2; usage >&2; exit 2 ;;
esac
if [ ! -x "$ferrywing" ]; then
  # Left behind by a removed install: say so rather than hand the files to nothing.
  ferrywing=$(command -v ferrywing) || {
    echo "fw: Ferrywing is not installed. Remove this command with: rm $0" >&2
    exit 1
  }
fi
# Without a display (over ssh, on a console) Ferrywing cannot start here: the start hands the request to a running
# Ferrywing or says why it cannot, and ends at once either way, so it runs in the foreground.
if [ -z "${DISPLAY-}" ] && [ -z "${WAYLAND_DISPLAY-}" ]; then
  if [ $# -eq 0 ]; then exec "$ferrywing" --upload-text; else exec "$ferrywing" -- "$@"; fi
fi
if [ $# -eq 0 ]; then
  text=$(cat)
  printf '%s' "$text" | setsid "$ferrywing" --upload-text >/dev/null 2>&1 &
else
  setsid "$ferrywing" -- "$@" >/dev/null 2>&1 &
fi
