#!/usr/bin/env bash
# The real program under Xvfb with trayer as the tray host, handed many small files at once (`ferrywing F1 ... FN`)
# for an sshd of this run, whose log (LogLevel VERBOSE) counts the logins:
#  - the files of one hand-over share one login and one start of the server's SFTP subsystem, and each has its own
#    history row with its own link; the server's host key is checked once, when the session is made, and the user is
#    told of the files once, when the last has gone, while a file handed over alone tells of itself;
#  - while the queue goes on, the success icon of its first files gives way to the icon of the running upload;
#  - a queue whose last item is refused before its transfer (a pipe) tells of the files it did upload, once;
#  - they travel encrypted with chacha20-poly1305 (our patch of libssh2 gives it OpenSSL's code), one of them over
#    many packets, and arrive unchanged;
#  - the session waiting after the last file is closed once its idle time is over: the server hears the goodbye;
#  - the processes serving the session killed in the middle of a hand-over (a file of it held at the server): a new
#    session takes the files that are left, and every one of them lands, with no temporary file left behind.
# Exit 77 (skipped) without Xvfb, trayer, xdotool, sqlite3, dbus-monitor, python3 or the SSH peer and Secret Service
# of ./test.sh.
#   ssh-session-end-to-end.sh FERRYWING SETTINGS_TOOL
set -euo pipefail
program=$1
settings_tool=$2

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools Xvfb trayer xdotool sqlite3 dbus-monitor python3
require_ssh_peer
start_run ssh-session
start_display_and_home 1280x800
log="$work/ferrywing.log"
history="$XDG_DATA_HOME/Ferrywing/History.sqlite"
sshd_log="$work/sshd.log"
# What the server reads and writes as the user: its SFTP relay, and the file through which it holds a transfer.
server_files="$FW_TEST_SSH_HOME/ssh-session-$(basename "$work")-server"
leftovers+=("$server_files")
mkdir -p "$server_files"
copy_sftp_relay sftp-hold-relay.py "$server_files"
hold="$server_files/hold"
: >"$hold"
chown "$FW_TEST_SSH_USER:" "$hold"

# An sshd of this run alone, set up as the peer's server that offers every method, on a free port, its SFTP behind the
# relay.
start_own_sshd() {
  local attempt
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    sshd_port=$((20000 + (RANDOM * 32768 + RANDOM + attempt) % 30000))
    { sed -e "s/^Port .*/Port $sshd_port/" -e '/^Subsystem /d' "$(dirname "$FW_TEST_SSH_HOME")/all.conf"
      echo "Subsystem sftp /usr/bin/python3 $server_files/sftp-hold-relay.py $hold"; } >"$work/sshd.conf"
    /usr/sbin/sshd -D -f "$work/sshd.conf" -E "$sshd_log" </dev/null >/dev/null 2>&1 &
    sshd_pid=$!
    background+=("$sshd_pid")
    wait_for 10 bash -c "exec 3<>/dev/tcp/127.0.0.1/$sshd_port" && return 0
  done
  echo "could not start sshd: $(cat "$sshd_log")"
  exit 1
}

logins() { grep -c "Accepted publickey for $FW_TEST_SSH_USER " "$sshd_log" || true; }
goodbyes() { grep -c "Received disconnect from .*Normal Shutdown" "$sshd_log" || true; }
sftp_starts() { grep -c "Starting session: subsystem 'sftp'" "$sshd_log" || true; }
rows() { sqlite3 "file:$history?mode=ro" 'SELECT count(*) FROM Upload' 2>/dev/null || echo 0; }
has_rows() { [ "$(rows)" -ge "$1" ]; }
more_goodbyes_than() { [ "$(goodbyes)" -gt "$1" ]; }
temporary_files() { find "$upload_folder" -name '.ferrywing-*' | sed 's|.*/||'; }
host_key_checks() { grep -c ' host key: ' "$log" || true; }
# The texts of the "Success" notifications the program sent so far, answered or not (no notification service need be
# there). The bus is shared with other runs, whose programs tell of their own files: a text is kept when the
# connection that sent it belongs to the program's process.
success_texts() {
  awk '/^method call .*member=Notify$/ { match($0, /sender=[^ ]+/); sender = substr($0, RSTART + 7, RLENGTH - 7) }
       /^ +string ".*successfully uploaded!"$/ { sub(/^ +string "/, ""); sub(/"$/, ""); print sender "\t" $0 }' \
    "$work/notify.log" | {
    declare -A senders_pid
    while IFS=$'\t' read -r sender text; do
      [ -n "${senders_pid[$sender]+set}" ] || senders_pid[$sender]=$(dbus-send --session --print-reply=literal \
        --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID \
        "string:$sender" 2>/dev/null | awk '{print $2}' || true)
      [ "${senders_pid[$sender]}" != "$app_pid" ] || printf '%s\n' "$text"
    done
  }
}
told() { success_texts | grep -qxF "$1"; }
# The session's next SFTP session holds its $1th file opened for writing at the server; held says it does.
hold_file() { echo "$1" >"$hold"; }
held() { [ "$(cat "$hold")" = held ]; }
# The status icons shown, one name a line, and those shown from the first success icon on, on one line.
icons() { sed -n 's/.*Status icon: //p' "$log"; }
icons_from_success() { icons | sed -n '/-success$/,$p' | paste -sd ' '; }
running_icon_after_success() { icons_from_success | grep -qE -- '-(alt|[0-9]+)( |$)'; }

# Small files with distinct contents, named $1-F1.txt ... (made by the shell alone: a process per file is slow on a
# loaded machine).
make_files() {
  local i
  files=()
  for ((i = 1; i <= $2; i++)); do
    printf '%s %d\n%s\n' "$1" "$i" "$(head -c 600 /dev/urandom | base64 -w 0)" >"$work/$1-F$i.txt"
    files+=("$work/$1-F$i.txt")
  done
}

# Each file of the hand-over has its row, whose record holds the file's own link, and its contents on the server.
check_each_file() {
  local file name
  for file in "${files[@]}"; do
    name=$(basename "$file")
    [ "$(sqlite3 "file:$history?mode=ro" "SELECT count(*) FROM Upload WHERE originalFilename = '$name' AND
      instr(payload, CAST('https://files.example/session/$name' AS BLOB)) > 0")" -eq 1 ] ||
      fail "$1: $name has no history row of its own with its link"
    cmp -s "$file" "$upload_folder/$name" || fail "$1: $name on the server differs from the file"
  done
}

start_own_sshd
connect_to_ssh_peer "$settings_tool" session "$sshd_port"
dbus-monitor "interface='org.freedesktop.Notifications',member='Notify'" >"$work/notify.log" 2>&1 &
background+=($!)
wait_for "$patience" grep -q NameAcquired "$work/notify.log" || fail "dbus-monitor did not start"
start_launched "$program"
wait_for 20 has_icon || { cat "$log"; echo "the tray icon did not appear"; exit 1; }

# One hand-over, one login; the session ends on its own once it has waited its idle time.
count=30
make_files first "$count"
# Many packets, the last one short.
head -c 3000001 /dev/urandom >>"${files[0]}"
goodbyes_before=$(goodbyes)
hold_file 20
timeout 60 "$program" "${files[@]}" || fail "the hand-over of $count files did not return"
wait_for 300 held || fail "the 20th file of $count did not reach the server"
wait_for "$patience" running_icon_after_success ||
  fail "the icon did not show the running upload after the success icon: $(icons_from_success | tail -c 300)"
[ "$(rows)" -lt "$count" ] || fail "all $count files were stored while one was held"
echo go >"$hold"
wait_for 300 has_rows "$count" || fail "only $(rows) of $count uploads were stored"
icons_from_success | grep -qE -- '-(alt|[0-9]+) (.* )?menu(-dark)?-success( |$)' ||
  fail "the success icon did not show again for the files after the held one: $(icons_from_success | tail -c 300)"
check_each_file "one hand-over"
grep -q "cipher: chacha20-poly1305@openssh.com" "$log" || fail "the session did not use chacha20-poly1305"
[ "$(logins)" -eq 1 ] || fail "the server saw $(logins) logins for $count files handed over at once, not 1"
[ "$(sftp_starts)" -eq 1 ] || fail "the server started SFTP $(sftp_starts) times for $count files over one login"
[ "$(host_key_checks)" -eq 1 ] ||
  fail "the host key was checked $(host_key_checks) times for $count files over one session"
wait_for "$patience" told "$count files successfully uploaded!" ||
  fail "no notification told of the $count files: $(success_texts | head -n 3 | paste -sd '|')"
[ "$(success_texts | wc -l)" -eq 1 ] ||
  fail "$(success_texts | wc -l) notifications for $count files handed over at once:" \
    "$(success_texts | head -n 3 | paste -sd '|')"
wait_for 60 more_goodbyes_than "$goodbyes_before" || fail "the idle session was not closed"
grep -q "closing the idle session" "$log" || fail "the program did not log the idle session's end"

# The session killed on the server in the middle of the next hand-over.
more=40
make_files second "$more"
logins_before=$(logins)
hold_file 6
timeout 60 "$program" "${files[@]}" || fail "the hand-over of $more files did not return"
wait_for 120 held || fail "the sixth file of the second hand-over did not reach the server"
serving=$(pgrep -P "$sshd_pid" || true)
[ -n "$serving" ] || fail "no process of the server serves the session"
for pid in $serving; do
  # The session's own process as the user, below the privileged one.
  for child in $(pgrep -P "$pid" || true); do kill -KILL "$child" 2>/dev/null || true; done
  kill -KILL "$pid" 2>/dev/null || true
done
wait_for 300 has_rows $((count + more)) || fail "after the session was killed, only $(rows) of $((count + more)) stored"
check_each_file "a killed session"
new_logins=$(($(logins) - logins_before))
# The second session, and where a transfer was cut off, one more that removed its temporary file.
if [ "$new_logins" -lt 2 ] || [ "$new_logins" -gt 3 ]; then
  fail "the server saw $new_logins logins for $more files whose session was killed once"
fi
[ -z "$(temporary_files)" ] || fail "temporary files are left: $(temporary_files)"
alert_shown && fail "an alert is open: $(alert_windows | head -n 1 | xargs -r xdotool getwindowname)"

# A file on its own is told by its name.
make_files alone 1
timeout 60 "$program" "${files[@]}" || fail "the hand-over of one file did not return"
wait_for 60 has_rows $((count + more + 1)) || fail "the file handed over alone was not stored"
wait_for "$patience" told "alone-F1.txt successfully uploaded!" ||
  fail "no notification told of the file handed over alone: $(success_texts | tail -n 3 | paste -sd '|')"

# A queue whose last item is refused before its transfer tells of the files it uploaded, once; the file handed over
# next tells of itself.
told_before=$(success_texts | wc -l)
make_files refused 2
mkfifo "$work/PIPE"
timeout 60 "$program" "${files[@]}" "$work/PIPE" || fail "the hand-over ending in a pipe did not return"
wait_for 60 alert_shown || fail "no alert says that the pipe is neither a file nor a folder"
close_alerts
wait_for "$patience" told "2 files successfully uploaded!" ||
  fail "no notification told of the 2 files before the pipe: $(success_texts | tail -n 3 | paste -sd '|')"
make_files next 1
timeout 60 "$program" "${files[@]}" || fail "the hand-over of the file after the pipe did not return"
wait_for "$patience" told "next-F1.txt successfully uploaded!" ||
  fail "no notification told of the file after the pipe: $(success_texts | tail -n 3 | paste -sd '|')"
told_since=$(success_texts | tail -n +$((told_before + 1)) | paste -sd '|')
[ "$told_since" = "2 files successfully uploaded!|next-F1.txt successfully uploaded!" ] ||
  fail "the queue ending in a pipe and the file after it were told as: $told_since"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended"

stop_program
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; end of the program log:"; tail -n 60 "$log"; exit 1; }
echo "ssh session end-to-end: $count files over one login, the idle session closed, the killed session reopened"
