#!/usr/bin/env bash
# The real program under Xvfb with trayer as the tray host: a landing-page template handed to the running program
# with "ferrywing FILE" asks before it replaces the custom landing page (whatever the case of its suffix), and a mouse
# click on Import imports it while the program goes on running. Several rounds, as the question once returned into
# the hand-over socket that the launcher's leaving had deleted: ROUNDS of them (20 unless given). Screenshots go to
# OUTPUT. Exit 77 (skipped) without Xvfb, trayer, xdotool or ImageMagick.
#   landing-page-end-to-end.sh FERRYWING OUTPUT [ROUNDS]
set -euo pipefail
program=$1
output=$2
rounds=${3:-20}

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools Xvfb trayer xdotool import convert dbus-daemon
start_run landing-page
mkdir -p "$output"
start_display_and_home 1280x800
use_private_session_bus
# The landing-page editor opened after each import runs the web engine, whose sandbox refuses root.
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
log="$work/ferrywing.log"
custom="$XDG_DATA_HOME/Ferrywing/CustomLandingPage.html"

# The welcome window of a first start is not part of this run.
settings="$XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist"
mkdir -p "$(dirname "$settings")"
cat >"$settings" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>WelcomeFerrywing4Seen</key>
	<true/>
</dict>
</plist>
PLIST
chmod 600 "$settings"

screenshot() {
  import -window root "$output/$1.png"
  echo "screenshot: $output/$1.png"
}

# The question's window: the smallest visible window of the program but its tray icon, as the preferences may be
# open behind it.
question_window() {
  local window width height smallest='' smallest_area=''
  for window in $(find_windows --onlyvisible --classname '^ferrywing$'); do
    xdotool getwindowname "$window" | grep -q '^Ferrywing' || continue
    eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(WIDTH|HEIGHT)=' | tr 'A-Z' 'a-z')"
    [ "$width" -ge 100 ] || continue
    if [ -z "$smallest" ] || [ $((width * height)) -lt "$smallest_area" ]; then
      smallest=$window
      smallest_area=$((width * height))
    fi
  done
  [ -n "$smallest" ] && echo "$smallest"
}

editor_shown() { find_windows --onlyvisible --classname '^ferrywing-webwindows$' >/dev/null; }

# The editor takes the keyboard once it has come to the front: an editor open already is only raised, later than the
# click under load, and over the next question if that came first.
editor_focused() { find_windows --classname '^ferrywing-webwindows$' | grep -qx "$(xdotool getwindowfocus)"; }

alive() { kill -0 "$app_pid" 2>/dev/null; }

# "X Y" on the screen of the middle of the question's "Import": near the bottom, the buttons are the long runs of
# pixels unlike the window's background, "Cancel" the last of them and "Import" the one before.
import_button() {
  local window=$1 left top width height
  read -r left top < <(position_of "$window")
  eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(WIDTH|HEIGHT)=' | tr 'A-Z' 'a-z')"
  # What the screen shows there: the window's own contents read back can be black while it is being raised.
  import -window root -crop "${width}x${height}+${left}+${top}" +repage "$work/question.png"
  convert "$work/question.png" -gravity south -crop 0x70+0+0 +repage "$work/question.txt"
  python3 - "$work/question.txt" "$left" "$top" "$(identify -format '%h' "$work/question.png")" <<'PY'
import collections, re, sys
rows = collections.defaultdict(dict)
for line in open(sys.argv[1]):
    match = re.match(r'(\d+),(\d+): .*?(#[0-9A-Fa-f]+)', line)
    if match:
        rows[int(match[2])][int(match[1])] = match[3]
left, top, height = (int(value) for value in sys.argv[2:5])
band = max(rows) + 1
found = {}
for y, row in rows.items():
    background = collections.Counter(row.values()).most_common(1)[0][0]
    runs, start = [], None
    for x in range(max(row) + 2):
        inside = row.get(x, background) != background
        if inside and start is None:
            start = x
        elif not inside and start is not None:
            if x - start >= 40:
                runs.append((start, x))
            start = None
    if len(runs) >= 2:
        found[y] = runs[-2]
if not found:
    sys.exit(1)
# The middle of the rows that cross both buttons, away from their borders.
y = sorted(found)[len(found) // 2]
first, last = found[y]
print(left + (first + last) // 2, top + height - band + y)
PY
}

start_launched "$program"
wait_for "$patience" has_icon || { cat "$log"; echo "the tray icon did not appear"; exit 1; }

for ((round = 1; round <= rounds; round++)); do
  # The desktop gives the file type to the suffix in any case.
  suffix=ferrywinglandingpage
  [ $((round % 2)) -eq 1 ] || suffix=FerryWingLandingPage
  page="$work/round-$round.$suffix"
  printf '<h1>Round %s</h1> __FILENAME__\n' "$round" >"$page"
  timeout "$patience" "$program" "$page" || { fail "round $round: the running program did not take the template"; break; }
  wait_for "$patience" question_window || { fail "round $round: no question"; break; }
  wait_settled "$(question_window)"
  [ "$round" -gt 1 ] || screenshot landing-page-question
  read -r x y < <(import_button "$(question_window)") || {
    screenshot "landing-page-no-buttons"
    fail "round $round: no buttons found"
    break
  }
  xdotool mousemove "$x" "$y" click 1
  wait_for "$patience" grep -q "Round $round" "$custom" || fail "round $round: the template was not imported"
  # The editor the import opens comes from a program of its own; the next question must not open under it.
  wait_for "$patience" editor_shown || fail "round $round: the landing-page editor did not open"
  wait_for "$patience" editor_focused || fail "round $round: the landing-page editor did not come to the front"
  wait_settled "$(find_windows --onlyvisible --classname '^ferrywing-webwindows$' | head -n 1)"
  alive || { fail "the program ended after the click on Import of round $round"; break; }
done
[ "$round" -le "$rounds" ] || screenshot landing-page-imported

alive || tail -n 20 "$log"
stop_program
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; program log:"; cat "$log"; exit 1; }
echo "landing page end-to-end: all $rounds templates imported with a click, the program still running"
