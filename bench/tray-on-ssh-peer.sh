# shellcheck shell=bash
# The tray program as a user starts it, uploading to the tests' sshd, for the benchmarks that drive it. Sourced after
# scratch.sh, with root and build_dir set: brings in the end-to-end helpers, starts the keyring and sshd peers and
# offers start_tray_on_ssh_peer.
# shellcheck source=tests/support/end-to-end.sh
source "$root/tests/support/end-to-end.sh"
# shellcheck source=/dev/null
source "$root/tests/support/peers/10-dbus-keyring.sh"
# shellcheck source=/dev/null
source "$root/tests/support/peers/30-sshd.sh"
[ -n "${FW_TEST_SSH_PORT:-}" ] || { echo "no sshd peer" >&2; exit 1; }

# Starts the program on a display of its own with an SSH connection that uploads into folder $1 on the peer (made
# when missing) and links below $2; sets settings (its settings file), log and app_pid.
start_tray_on_ssh_peer() {
  local folder=$1 url=$2
  start_display_and_home 1280x800
  settings="$XDG_CONFIG_HOME/Ferrywing/net.quorvo.Ferrywing.plist"
  mkdir -p "$folder"
  chown "$FW_TEST_SSH_USER:" "$folder"
  "$build_dir/tests/tray-end-to-end/tray_e2e_settings" "$settings" "127.0.0.1:$FW_TEST_SSH_PORT" "$FW_TEST_SSH_USER" \
    "$folder" "$url" "$FW_TEST_SSH_KEY.pub" "$FW_TEST_SSH_KEY" >/dev/null
  log="$work/ferrywing.log"
  start_launched "$build_dir/app/ferrywing"
}
