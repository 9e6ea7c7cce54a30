#!/usr/bin/env bash
# The real program under Xvfb with trayer as the tray host, uploading over SSH through a relay that spoils one packet
# the server sends, with each kind of cipher the client takes: chacha20-poly1305, AES-GCM, and AES-CTR with
# HMAC-SHA2-256, plain and encrypt-then-MAC. The server (an sshd of this run, offering one cipher and MAC at a time)
# re-exchanges keys every megabyte. Spoiled are, in the key exchange, the first encrypted packet's tag or MAC, its
# length one more or one less, a length of 1 to 3 or 2^32-1; and, on a session kept from the file before, a packet
# while the next file travels.
# Each spoiled upload ends within seconds with the alert that names a damaged connection (never the texts about the
# host name or the folder), the log tells of it, the file after it goes over a new session, not the damaged one, and
# the program's memory stays bounded (libssh2 once read such a packet again and again, leaving a buffer behind each
# time: a growth past the bound ends the program and fails the case). A file then travels whole across several key
# re-exchanges, and no leak is reported as the program ends.
# Prints per spoiling the time from the hand-over to the alert and the program's resident memory; screenshots of the
# alerts go to OUTPUT. Exit 77 (skipped) without Xvfb, trayer, xdotool, ImageMagick, python3 or the SSH peer and
# Secret Service of ./test.sh.
#   ssh-spoiled-packet-end-to-end.sh FERRYWING SETTINGS_TOOL OUTPUT
set -euo pipefail
program=$1
settings_tool=$2
output=$3

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools Xvfb trayer xdotool import python3
require_ssh_peer
start_run ssh-spoiled-packet
mkdir -p "$output"
start_display_and_home 1280x800
log="$work/ferrywing.log"
sshd_log="$work/sshd.log"
relay="$(dirname "${BASH_SOURCE[0]}")/../support/spoiling-relay.py"
# The growth of the program's resident memory over the upload that fails the case.
growth_bound_kb=$((512 * 1024))
damaged="The connection to the server was damaged."

resident_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$app_pid/status" 2>/dev/null || echo 0; }
peak_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$app_pid/status" 2>/dev/null || echo 0; }
damage_reports() { grep -c "The connection to the server was damaged" "$log" || true; }
more_damage_reports_than() { [ "$(damage_reports)" -gt "$1" ]; }
logins() { grep -c "Accepted publickey for $FW_TEST_SSH_USER " "$sshd_log" || true; }
arrived() { cmp -s "$1" "$upload_folder/$(basename "$1")"; }
temporary_files() { find "$upload_folder" -name '.ferrywing-*' | sed 's|.*/||'; }
# A connection takes the relay's spoiling as it opens, and the program keeps an idle session a few seconds for the
# next file: a case begins once the sessions of the one before are closed, lest it ride a session spoiled for another.
relay_idle() { [ "$(grep -c ': open$' "$work/relay.log")" -eq "$(grep -c ': closed$' "$work/relay.log")" ]; }
relay_reports() { tail -n +$(($1 + 1)) "$work/relay.log" | grep -vE ': (open|closed)$' || true; }
# Whether the alert shows or the memory has outgrown the bound; the largest resident memory seen goes to largest_kb.
alert_or_growth() {
  local now
  now=$(resident_kb)
  [ "$now" -le "$largest_kb" ] || largest_kb=$now
  alert_shown || [ $((now - before_kb)) -gt "$growth_bound_kb" ]
}

# The peer's server that offers every method, on a port of this run, offering only the cipher $1 and the MAC $2 (the
# server's own list for "-"), and re-exchanging keys every megabyte. Started again on the same port for each change:
# the relay stays on the first one.
sshd_pid=
sshd_setup=
sshd_port=
listening() { [ "$(grep -c 'Server listening on 127.0.0.1' "$sshd_log" 2>/dev/null || true)" -gt "$1" ]; }
serve_with() {
  local attempt listened
  [ "$sshd_setup" != "$1 $2" ] || return 0
  if [ -n "$sshd_pid" ]; then
    kill "$sshd_pid"
    wait "$sshd_pid" 2>/dev/null || true
  fi
  sshd_setup="$1 $2"
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    [ -n "$sshd_port" ] || sshd_port=$((20000 + (RANDOM * 32768 + RANDOM + attempt) % 30000))
    {
      sed "s/^Port .*/Port $sshd_port/" "$(dirname "$FW_TEST_SSH_HOME")/all.conf"
      echo "Ciphers $1"
      [ "$2" = - ] || echo "MACs $2"
      echo "RekeyLimit 1M"
    } >"$work/sshd.conf"
    listened=$(grep -c 'Server listening on 127.0.0.1' "$sshd_log" 2>/dev/null || true)
    /usr/sbin/sshd -D -f "$work/sshd.conf" -E "$sshd_log" </dev/null >/dev/null 2>&1 &
    sshd_pid=$!
    background+=("$sshd_pid")
    wait_for 10 listening "$listened" && return 0
    kill "$sshd_pid" 2>/dev/null || true
    # Once the relay forwards to the port, the server cannot move.
    [ ! -s "$work/relay.port" ] || { echo "sshd could not listen on $sshd_port again: $(tail -n 5 "$sshd_log")"; exit 1; }
    sshd_port=
  done
  echo "could not start sshd: $(cat "$sshd_log")"
  exit 1
}

serve_with chacha20-poly1305@openssh.com -
python3 "$relay" "$sshd_port" "$work/mode" "$work/relay.port" >"$work/relay.log" 2>&1 &
background+=($!)
wait_for "$patience" test -s "$work/relay.port" || { cat "$work/relay.log"; echo "the relay did not start"; exit 1; }
connect_to_ssh_peer "$settings_tool" spoiled-packet "$(cat "$work/relay.port")"
head -c 8M /dev/urandom >"$work/upload.bin"
start_launched "$program"
wait_for "$patience" has_icon || { cat "$log"; echo "the tray icon did not appear"; exit 1; }

cases=0
# Hands the files over with the relay spoiling as $3 says, the server offering cipher $1 and MAC $2, and checks that
# the spoiled upload ends with the damaged connection's alert and that the files around it arrive. $4 says where the
# packet is spoiled: "key-exchange" (one file: the upload's own session) or "kept-session" (a small file first, whose
# session the 8 MB file takes and has spoiled, then a small file that must go over a new session).
upload_spoiled() {
  local cipher=$1 mac=$2 mode=$3 where=$4 encryption name reports relay_lines log_lines logins_before started
  local milliseconds files=("$work/upload.bin") first last failed shot
  # As the relay names it.
  encryption=$cipher
  [ "$mac" = - ] || encryption="$cipher with $mac"
  name="$encryption, $mode"
  serve_with "$cipher" "$mac"
  if [ "$where" = kept-session ]; then
    cases=$((cases + 1))
    first="$work/before-$cases.txt"
    last="$work/after-$cases.txt"
    echo "before the spoiled file, case $cases" >"$first"
    echo "after the spoiled file, case $cases" >"$last"
    files=("$first" "$work/upload.bin" "$last")
  fi
  echo "$mode" >"$work/mode"
  reports=$(damage_reports)
  relay_lines=$(wc -l <"$work/relay.log")
  log_lines=$(wc -l <"$log")
  logins_before=$(logins)
  before_kb=$(resident_kb)
  largest_kb=$before_kb
  wait_for "$patience" relay_idle || fail "$name: the sessions of the case before did not close"
  started=$(date +%s%N)
  timeout "$patience" "$program" "${files[@]}"
  wait_for 60 alert_or_growth || true
  milliseconds=$((($(date +%s%N) - started) / 1000000))
  relay_reports "$relay_lines" | sed "s/^/$name: relay: /"
  relay_reports "$relay_lines" | grep -qF "$encryption, " ||
    fail "$name: the relay saw no connection encrypted with $encryption"
  if ! alert_shown; then
    fail "$name: no alert after $milliseconds ms; resident memory $((before_kb / 1024)) MB before the upload," \
      "$((largest_kb / 1024)) MB at the end"
    # The upload may still be running away with the memory: the next case starts afresh.
    kill -KILL "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    start_launched "$program"
    wait_for "$patience" has_icon || { cat "$log"; echo "the tray icon did not appear again"; exit 1; }
    return
  fi
  echo "$name: alert after $milliseconds ms; resident memory $((before_kb / 1024)) MB before the upload," \
    "at most $((largest_kb / 1024)) MB until the alert"
  wait_for "$patience" more_damage_reports_than "$reports" || fail "$name: the log does not tell of a damaged connection"
  if [ "$where" = kept-session ]; then
    wait_for "$patience" arrived "$last" || fail "$name: the file after the spoiled one did not arrive"
    arrived "$first" || fail "$name: the file before the spoiled one did not arrive"
    # The first file's session, one that removes the spoiled file's temporary file, which the damaged session cannot,
    # and a new one for the last file: the damaged session is neither used again nor replaced to send the spoiled
    # file once more.
    [ "$(($(logins) - logins_before))" -eq 3 ] ||
      fail "$name: $(($(logins) - logins_before)) logins for a kept session, its damage and the file after it, not 3"
    [ -z "$(temporary_files)" ] || fail "$name: temporary files are left: $(temporary_files)"
  fi
  failed=$(tail -n +$((log_lines + 1)) "$log" | grep 'Upload failed: ' || true)
  [ "$(grep -c . <<<"$failed")" -eq 1 ] || fail "$name: not one failed upload but: $failed"
  grep -qF "Upload failed: $damaged " <<<"$failed" || fail "$name: the alert does not name a damaged connection: $failed"
  if grep -qE "hostname|given directory" <<<"$failed"; then
    fail "$name: the alert speaks of the host name or the folder: $failed"
  fi
  shot="${name// with /+}"
  shot="$output/${shot//, /-}.png"
  import -window root "$shot"
  echo "screenshot: $shot"
  close_alerts
}

# cipher                       MAC                           spoiling           where
while read -r cipher mac mode where; do
  upload_spoiled "$cipher" "$mac" "$mode" "$where"
done <<EOF
chacha20-poly1305@openssh.com  -                             tag                key-exchange
chacha20-poly1305@openssh.com  -                             mac                key-exchange
chacha20-poly1305@openssh.com  -                             length+1           key-exchange
chacha20-poly1305@openssh.com  -                             length-1           key-exchange
chacha20-poly1305@openssh.com  -                             length=1           key-exchange
chacha20-poly1305@openssh.com  -                             length=2           key-exchange
chacha20-poly1305@openssh.com  -                             length=3           key-exchange
chacha20-poly1305@openssh.com  -                             length=4294967295  key-exchange
chacha20-poly1305@openssh.com  -                             tag-in-transfer    kept-session
aes128-gcm@openssh.com         -                             mac                key-exchange
aes128-gcm@openssh.com         -                             length=4294967295  key-exchange
aes256-gcm@openssh.com         -                             length=4294967295  key-exchange
aes256-gcm@openssh.com         -                             tag-in-transfer    kept-session
aes128-ctr                     hmac-sha2-256                 mac                key-exchange
aes128-ctr                     hmac-sha2-256                 tag-in-transfer    kept-session
aes128-ctr                     hmac-sha2-256-etm@openssh.com mac                key-exchange
aes128-ctr                     hmac-sha2-256-etm@openssh.com tag-in-transfer    kept-session
EOF

# Unspoiled, the file travels whole while the server re-exchanges keys every megabyte.
echo none >"$work/mode"
wait_for "$patience" relay_idle || fail "the sessions of the spoiled cases did not close"
timeout "$patience" "$program" "$work/upload.bin"
wait_for "$patience" arrived "$work/upload.bin" || fail "the file sent across key re-exchanges did not arrive whole"
alert_shown && fail "an alert is open: $(alert_windows | head -n 1 | xargs -r xdotool getwindowname)"
echo "the program's peak resident memory: $(($(peak_kb) / 1024)) MB"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended"

stop_program
# Leaks are reported as the program ends: a damaged connection and re-exchanged keys leave nothing behind either.
if grep -q 'AddressSanitizer\|LeakSanitizer\|runtime error:' "$log"; then
  grep -A30 'LeakSanitizer\|AddressSanitizer' "$log" | head -n 80
  fail "sanitizer reports in the program log"
fi
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; end of the program log:"; tail -n 40 "$log"; exit 1; }
echo "ssh spoiled packet end-to-end: every spoiled packet ended its upload with the damaged connection's alert"
