#!/usr/bin/env bash
# The real program's Google Drive sign-in under Xvfb, started from the preferences as a user would, with a stand-in
# for the browser opener and for Google's token endpoint, against another account made by the run:
#  - the browser is started with an address that holds neither the sign-in's state nor its challenge (every account
#    can read a command line); the page it names forwards the browser to the authorization page, which holds both;
#  - the right answer sent by the other account is refused unanswered and its code never reaches the token endpoint;
#  - the same answer from the user's own browser does.
# Exit 77 (skipped) unless run as root (to make the account) with Xvfb, trayer, xdotool, python3 and curl.
#   drive-sign-in-end-to-end.sh FERRYWING OUTPUT
set -euo pipefail
program=$1
output=$2
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# shellcheck source=../support/end-to-end.sh
source "$here/../support/end-to-end.sh"

require_tools Xvfb trayer xdotool python3 curl import useradd userdel runuser
[ "$(id -u)" -eq 0 ] || { echo "needs root to make another account: skipping"; exit 77; }
start_run drive
readable_copy "$here/local-client.py"
other_client=$REPLY
other="fw-e2e-$$"
useradd --no-create-home --shell /usr/sbin/nologin "$other"
trap 'userdel "$other" 2>/dev/null || true; end_run' EXIT
mkdir -p "$output"
start_display_and_home 1280x800

token_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 "$here/token-server.py" "$token_port" "$work/codes" &
background+=($!)
touch "$work/codes"
# The program's registration and Google's addresses are settings; the welcome window is marked as seen.
mkdir -p "$XDG_CONFIG_HOME/Ferrywing"
python3 - "$XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist" "$token_port" <<'PLIST'
import plistlib, sys
settings = {
    "googleOAuthClientID": "e2e.apps.example",
    "googleOAuthClientSecret": "e2e-secret",
    "googleOAuthAuthorizeURL": "http://127.0.0.1:9/o/oauth2/v2/auth",
    "googleOAuthTokenURL": f"http://127.0.0.1:{sys.argv[2]}/token",
    "WelcomeFerrywing4Seen": True,
}
with open(sys.argv[1], "wb") as file:
    plistlib.dump(settings, file, fmt=plistlib.FMT_BINARY)
PLIST
mkdir -p "$work/bin"
ln -s "$here/browser.sh" "$work/bin/xdg-open"
export FW_E2E_BROWSER_LOG="$work/browser"
log="$work/ferrywing.log"
PATH="$work/bin:$PATH" start_launched "$program"

screenshot() {
  import -window root "$output/$1.png"
  echo "screenshot: $output/$1.png"
}

# From the tray icon's popover to the Drive connection's "Sign In…": the way a user without connections goes.
open_sign_in() {
  wait_for 20 has_icon || { cat "$log"; echo "the tray icon did not appear"; exit 1; }
  read -r x y < <(position_of "$(icon_windows | head -n 1)")
  xdotool mousemove $((x + 11)) $((y + 11)) click 1
  wait_for 10 grep -q 'Popover at' "$log" || { echo "a click on the icon opened no popover"; exit 1; }
  wait_for 10 program_window_shown || echo "note: the popover is not on the screen"
  wait_windows_settled
  # "Set up a connection..." in the popover, which stands below the icon at the top right of the 1280x800 screen
  xdotool mousemove 1109 203 click 1
  wait_for 10 window_shown Connection || { screenshot drive-no-preferences; exit 1; }
  wait_settled "$(window_named Connection)"
  read -r x y < <(position_of "$(window_named Connection)")
  # "Google Drive" among the kinds of connection
  xdotool mousemove $((x + 560)) $((y + 250)) click 1
  wait_for 10 window_shown "New Connection" || echo "note: no editor of a new connection showed"
  wait_windows_settled
  screenshot drive-editor
  # "Sign In…" of the new connection's sheet
  xdotool mousemove $((x + 329)) $((y + 135)) click 1
}

# The browser was started and has loaded its page.
browser_came_back() { [ "$(wc -l <"$work/browser" 2>/dev/null || echo 0)" -ge 2 ]; }

open_sign_in
wait_for 30 browser_came_back || { screenshot drive-no-browser; cat "$log" "$work/browser"; echo "the browser was not started"; exit 1; }
start=$(sed -n 1p "$work/browser")
authorization=$(sed -n 2p "$work/browser")
echo "browser started with: $start"
[[ "$start" =~ ^http://127\.0\.0\.1:[0-9]+/[a-z-]+$ ]] || fail "the browser's command line holds more than a loopback page: $start"
[[ "$authorization" == http://127.0.0.1:9/o/oauth2/v2/auth\?* ]] || fail "the page did not forward to the authorization page: $authorization"
for field in state code_challenge redirect_uri; do
  [[ "$authorization" == *"$field="* ]] || fail "the authorization page has no $field: $authorization"
done
state=$(sed -n 's/.*[?&]state=\([^&]*\).*/\1/p' <<<"$authorization")
port=$(sed -n 's|^http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' <<<"$start")

answer() { printf 'GET /?state=%s&code=%s HTTP/1.1\\r\\nHost: 127.0.0.1:%s\\r\\n\\r\\n' "$state" "$1" "$port"; }
reply=$(runuser -u "$other" -- /usr/bin/python3 "$other_client" ask "$port" "$(answer forged-by-other)")
[ "$reply" = closed ] || fail "the other account's answer was taken: $reply"
reply=$(python3 "$here/local-client.py" ask "$port" "$(answer from-the-user)")
[ "$reply" = "HTTP/1.1 200 OK" ] || fail "the user's own answer was refused: $reply"
wait_for "$patience" grep -q from-the-user "$work/codes" || fail "the user's code was not traded for tokens"
# Had the other account's code been taken, it would have been traded before the user's.
grep -q forged-by-other "$work/codes" && fail "the other account's code was traded for tokens"
screenshot drive-sign-in-refused-by-google

stop_program
echo "$failures failure(s)"
[ "$failures" -eq 0 ]
