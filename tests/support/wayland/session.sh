# Sourced by the Wayland end-to-end scripts, after end-to-end.sh and start_run: a headless Wayland desktop run by a
# throw-away account (sway refuses to run as root), with its own D-Bus session bus, PipeWire and WirePlumber, the
# desktop portal with the wlroots back end (built with the change of build-portal-wlr.sh) and, on request, GTK's, the
# permission store that keeps restore tokens, and GNOME Keyring as the Secret Service.
# shellcheck shell=bash

wayland_tools=(sway pipewire wireplumber gst-launch-1.0 useradd userdel runuser setpriv dbus-daemon
  gnome-keyring-daemon /usr/libexec/xdg-desktop-portal /usr/libexec/xdg-permission-store
  /usr/libexec/xdg-desktop-portal-gtk)

# Exits 77 (skipped) unless the desktop's programs are installed.
require_wayland_tools() {
  require_tools "${wayland_tools[@]}"
  gst-inspect-1.0 pipewiresrc >/dev/null 2>&1 || { echo "GStreamer's PipeWire source is missing: skipping"; exit 77; }
}

# Creates the account ($desktop_user) and its home ($desktop_home) below $work, builds the back end unless test.sh
# did (FW_TEST_PORTAL_WLR), and exports HOME and the XDG folders of that account for the program; the account goes
# with the run. Exits 77 (skipped) where the account cannot share memory with the compositor.
#   make_desktop_account
make_desktop_account() {
  portal_wlr=${FW_TEST_PORTAL_WLR:-$("$(dirname "${BASH_SOURCE[0]}")/build-portal-wlr.sh")}
  desktop_user="fw-wl-$$"
  desktop_user_options=(--reuid="$desktop_user" --regid="$desktop_user" --clear-groups)
  useradd --no-create-home --shell /usr/sbin/nologin "$desktop_user"
  trap 'end_run; userdel "$desktop_user" 2>/dev/null || true' EXIT
  # The compositor and its clients share their frames in /dev/shm; a chroot that binds the host's /dev without its
  # shared-memory file system leaves only a folder that root may write.
  as_desktop_user test -w /dev/shm ||
    { echo "the desktop's account cannot write to /dev/shm, where Wayland clients share frames: skipping"; exit 77; }
  chmod 755 "$work"
  desktop_home="$work/desktop"
  export HOME="$desktop_home" XDG_CONFIG_HOME="$desktop_home/.config" XDG_DATA_HOME="$desktop_home/.local/share"
  export XDG_STATE_HOME="$desktop_home/.local/state" XDG_CACHE_HOME="$desktop_home/.cache" TMPDIR="$desktop_home/tmp"
  export XDG_RUNTIME_DIR="$desktop_home/run"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME" "$TMPDIR" "$XDG_RUNTIME_DIR"
  readable_copy "$portal_wlr"
  portal_wlr=$REPLY
  chmod 755 "$portal_wlr"
}

# The program and the programs and modules it loads from its own folder, copied where the account can run them: a
# checkout in root's own home is closed to it. REPLY is the copy of PROGRAM.
#   readable_program PROGRAM
readable_program() {
  local from
  from=$(dirname "$1")
  mkdir -m 755 "$work/program"
  cp "$1" "$from/ferrywing-helper" "$from/ferrywing-webwindows" "$from/libferrywing-tray.so" "$from/libferrywing-pdf.so" \
    "$work/program/"
  REPLY="$work/program/$(basename "$1")"
}

# Runs a command as the account, in its environment.
as_desktop_user() { setpriv "${desktop_user_options[@]}" -- "$@"; }

# A command of the desktop in the background, its output in $work/NAME.log.
#   start_desktop_program NAME COMMAND...
start_desktop_program() {
  local name=$1
  shift
  # Not through a function: the process itself is the one to end with the run.
  setpriv "${desktop_user_options[@]}" -- "$@" >"$work/$name.log" 2>&1 </dev/null &
  background+=($!)
}

# Starts the desktop at the size given ("1280x720") with the portal, whose process is portal_pid; the chooser
# command answers the portal's question which monitor to share (its output names the monitor; none declines). A
# second size adds a second monitor, HEADLESS-2, to the right of the first, with a red background.
#   start_wayland_desktop 1280x720 CHOOSER [1024x768]
start_wayland_desktop() {
  local size=$1 chooser=$2 second=${3:-}
  chown -R "$desktop_user:" "$desktop_home"
  chmod 700 "$XDG_RUNTIME_DIR"
  write_bus_config "$XDG_RUNTIME_DIR/bus"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
  start_desktop_program bus dbus-daemon --config-file="$work/bus.conf" --nofork --nosyslog
  wait_for 10 test -S "$XDG_RUNTIME_DIR/bus" || { echo "the session bus did not start"; exit 1; }

  mkdir -p "$XDG_CONFIG_HOME/sway" "$XDG_CONFIG_HOME/xdg-desktop-portal-wlr"
  cat >"$XDG_CONFIG_HOME/sway/config" <<CONF
output HEADLESS-1 resolution $size position 0 0 bg #3a6ea5 solid_color
default_border none
CONF
  [ -z "$second" ] ||
    echo "output HEADLESS-2 resolution $second position ${size%x*} 0 bg #a53a3a solid_color" >>"$XDG_CONFIG_HOME/sway/config"
  cat >"$XDG_CONFIG_HOME/xdg-desktop-portal-wlr/config" <<CONF
[screencast]
max_fps=30
chooser_type=simple
chooser_cmd=$chooser
CONF
  chown -R "$desktop_user:" "$XDG_CONFIG_HOME"
  export XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland
  WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS=$([ -n "$second" ] && echo 2 || echo 1) WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    start_desktop_program sway sway -c "$XDG_CONFIG_HOME/sway/config"
  wait_for 20 sh -c "ls '$XDG_RUNTIME_DIR' | grep -q '^wayland-[0-9]*$'" || { cat "$work/sway.log"; echo "sway did not start"; exit 1; }
  WAYLAND_DISPLAY=$(ls "$XDG_RUNTIME_DIR" | grep '^wayland-[0-9]*$' | head -n 1)
  SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock | head -n 1)
  export WAYLAND_DISPLAY SWAYSOCK

  start_desktop_program pipewire pipewire
  wait_for 10 test -S "$XDG_RUNTIME_DIR/pipewire-0" || { cat "$work/pipewire.log"; echo "PipeWire did not start"; exit 1; }
  start_desktop_program wireplumber wireplumber
  printf '%s' "ferrywing-test" | as_desktop_user gnome-keyring-daemon --components=secrets --unlock \
    --control-directory="$XDG_RUNTIME_DIR/keyring" >/dev/null 2>>"$work/keyring.log"
  as_desktop_user gnome-keyring-daemon --components=secrets --start --control-directory="$XDG_RUNTIME_DIR/keyring" \
    </dev/null >/dev/null 2>>"$work/keyring.log"
  background+=("$(pgrep -u "$desktop_user" -x gnome-keyring-d | head -n 1)")
  start_desktop_program permission-store /usr/libexec/xdg-permission-store --replace
  start_desktop_program portal-wlr "$portal_wlr" -l DEBUG
  wait_for 10 bus_name_owned org.freedesktop.impl.portal.desktop.wlr ||
    { cat "$work/portal-wlr.log"; echo "the wlroots portal back end did not start"; exit 1; }
  # The portal reads which back ends there are from this folder: only the wlroots one, whatever else the machine has.
  export XDG_DESKTOP_PORTAL_DIR="$work/portals"
  mkdir -p "$XDG_DESKTOP_PORTAL_DIR"
  cat >"$XDG_DESKTOP_PORTAL_DIR/wlr.portal" <<CONF
[portal]
DBusName=org.freedesktop.impl.portal.desktop.wlr
Interfaces=org.freedesktop.impl.portal.Screenshot;org.freedesktop.impl.portal.ScreenCast;
UseIn=wlroots;sway;
CONF
  start_portal
}

bus_name_owned() {
  as_desktop_user dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.GetNameOwner "string:$1"
}

# Starts the desktop portal with the back ends of $XDG_DESKTOP_PORTAL_DIR, in place of one that runs; its process is
# portal_pid.
start_portal() {
  if [ -n "${portal_pid:-}" ]; then
    kill "$portal_pid"
    wait "$portal_pid" 2>/dev/null || true
  fi
  start_desktop_program portal /usr/libexec/xdg-desktop-portal --replace
  portal_pid=$!
  wait_for 10 bus_name_owned org.freedesktop.portal.Desktop ||
    { cat "$work/portal.log"; echo "the desktop portal did not start"; exit 1; }
}

# Adds GTK's portal back end, as a user of sway installs it with the wlroots one: its access dialog is what the
# portal needs to offer screenshots at all. The portal starts again to find it.
add_gtk_portal_back_end() {
  start_desktop_program portal-gtk /usr/libexec/xdg-desktop-portal-gtk
  wait_for 10 bus_name_owned org.freedesktop.impl.portal.desktop.gtk ||
    { cat "$work/portal-gtk.log"; echo "GTK's portal back end did not start"; exit 1; }
  cp /usr/share/xdg-desktop-portal/portals/gtk.portal "$XDG_DESKTOP_PORTAL_DIR/"
  start_portal
}

# The pointer of the desktop (tests/support/wayland/virtual-pointer.c), its size given; input as the user gives it.
#   start_pointer PROGRAM 1280x720
start_pointer() {
  readable_copy "$1"
  chmod 755 "$REPLY"
  coproc setpriv "${desktop_user_options[@]}" -- "$REPLY" "${2%x*}" "${2#*x}" 2>"$work/pointer.log"
  background+=("$COPROC_PID")
  read -r -t 10 -u "${COPROC[0]}" reply && [ "$reply" = ok ] || { cat "$work/pointer.log"; echo "no pointer"; exit 1; }
}
pointer() {
  local reply
  echo "$*" >&"${COPROC[1]}"
  read -r -t 5 -u "${COPROC[0]}" reply && [ "$reply" = ok ]
  sleep 0.05
}
click_at() { pointer move "$1" "$2"; pointer press; pointer release; }
drag_from_to() {
  pointer move "$1" "$2"
  pointer press
  pointer move $((($1 + $3) / 2)) $((($2 + $4) / 2))
  pointer move "$3" "$4"
  pointer release
}

# How many windows of programs sway shows full screen, or titled $1 when given.
count_windows() {
  as_desktop_user swaymsg -t get_tree | python3 -c '
import json, sys
title = sys.argv[1] if len(sys.argv) > 1 else None
def walk(node):
    own = node.get("pid") and (node.get("name") == title if title else node.get("fullscreen_mode"))
    return (1 if own else 0) + sum(walk(child) for child in node.get("nodes", []) + node.get("floating_nodes", []))
print(walk(json.load(sys.stdin)))' "$@"
}

fullscreen_windows_are() { [ "$(count_windows)" -eq "$1" ]; }
more_windows_titled() { [ "$(count_windows "$1")" -gt "$2" ]; }

# Whether the desktop's picture equals the one seen at the last call.
desktop_unchanged() {
  local look
  look=$(as_desktop_user grim - 2>/dev/null | md5sum)
  [ "$look" = "${desktop_look:-}" ] && return 0
  desktop_look=$look
  return 1
}

# Waits until the desktop's picture stops changing.
wait_desktop_settled() {
  desktop_look=
  wait_for 10 desktop_unchanged || echo "note: the desktop did not settle"
}

# "X Y WIDTH HEIGHT" of the window titled $1, as sway placed it.
window_rect() {
  as_desktop_user swaymsg -t get_tree | python3 -c '
import json, sys
def walk(node):
    if node.get("name") == sys.argv[1] and node.get("pid"):
        r = node["rect"]
        print(r["x"], r["y"], r["width"], r["height"])
        sys.exit(0)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))
sys.exit(1)' "$1"
}
