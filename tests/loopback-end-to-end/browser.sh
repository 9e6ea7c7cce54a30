#!/bin/sh
# Stands in for the desktop's opener of web pages (it is put on the program's path as xdg-open): writes the address
# it was given into the file $FW_E2E_BROWSER_LOG, then loads it once as a browser would and writes where the page
# sent it on to into the next line.
printf '%s\n' "$*" >>"$FW_E2E_BROWSER_LOG"
curl --silent --output /dev/null --write-out '%{redirect_url}\n' "$1" >>"$FW_E2E_BROWSER_LOG"
