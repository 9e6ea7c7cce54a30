#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need; quiet when all are there.
set -euo pipefail

build_packages=(
  build-essential cmake ninja-build ccache pkg-config lld
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libxkbcommon-dev libfontconfig-dev libqt6svg6 qt6-image-formats-plugins
  qtkeychain-qt6-dev libglib2.0-dev libplist-dev libssl-dev libzip-dev libarchive-dev zlib1g-dev
  libcmark-gfm-dev libcmark-gfm-extensions-dev libpoppler-qt6-dev ffmpeg libspdlog-dev libcurl4-openssl-dev libsqlite3-dev
  libmicrohttpd-dev
  # X11 through xcb: key grabs for global shortcuts, and the drop zone's watch for drags in other programs
  libxcb1-dev libxcb-keysyms1-dev libxcb-xfixes0-dev libxcb-xinput-dev
  # The separate editor-and-preview program only; the tray program links neither
  qt6-webengine-dev qt6-webchannel-dev libqscintilla2-qt6-dev
  # Screen recording on Wayland: the portal's PipeWire stream read and encoded by GStreamer, and Qt on Wayland
  gstreamer1.0-tools gstreamer1.0-pipewire gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-plugins-ugly gstreamer1.0-pulseaudio qt6-wayland
  # Phone screenshots: Android's adb, and libimobiledevice with the usbmuxd daemon for iOS devices
  adb libimobiledevice-utils usbmuxd
  # What scripts/build-libssh2.sh needs to fetch and build libssh2 from Debian's source package
  dpkg-dev debian-archive-keyring zlib1g-dev patch
  # cpack's Debian package generator, which asks file which installed files are programs and libraries
  file
  # What scripts/install.sh refreshes after an install: the menus' desktop database and the MIME database
  desktop-file-utils shared-mime-info
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  # The style check of changed lines (scripts/check-format.sh), which asks git what changed
  clang-format git
  xvfb xauth x11-utils xdotool trayer imagemagick dbus dbus-x11 gnome-keyring libsecret-tools
  openssh-server openssh-client sqlite3 zip unzip curl nodejs python3 openssl xclip
  iproute2 locales
  # The login shells the SSH tests run the server's commands under
  dash zsh fish tcsh
  # The check of the installed AppStream metadata
  appstream
  # The bridges that carry the test peers into the network namespace of each suite that starts the real program
  socat
  # The font the annotation blur's tests draw their text in
  fonts-dejavu-core
  # ab, the load of the endpoint's status benchmark
  apache2-utils
  # XTEST for the history window's benchmark, which clicks and types as a user does
  libxcb-xtest0-dev
  # OpenStack Swift behind the Cloud Files tests, and its command-line client for the benchmark
  memcached python3-swiftclient swift-account swift-container swift-object swift-proxy
  # The headless Wayland desktop of the Wayland recording tests, its screenshots and its test pointer; GTK's portal
  # back end, without which the portal takes no screenshots there
  sway xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk pipewire pipewire-bin wireplumber grim
  libwayland-dev
  # What tests/support/wayland/build-portal-wlr.sh needs to build the wlroots portal back end from source
  meson libdrm-dev libinih-dev libgbm-dev libpipewire-0.3-dev wayland-protocols libsystemd-dev patch
  # GNOME's keyboard-shortcut schemas and the gsettings tool, for the shortcuts added to GNOME's settings
  gnome-settings-daemon-common libglib2.0-bin
)

wanted=("${build_packages[@]}")
[ "${1:-}" = "--test" ] && wanted+=("${test_packages[@]}")

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
# Debian ships npm apart from nodejs; other Node.js builds bundle it and conflict with Debian's package.
[ "${1:-}" = "--test" ] && ! command -v npm >/dev/null && missing+=(npm)

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
# Upgraded packages (libc6 among them) would ask their questions at a terminal prompt. sudo resets the environment,
# so the setting goes on its command line.
apt_get=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  "${apt_get[@]}" update -q >/dev/null
  # A first install downloads several hundred packages: apt's own lines show how far it is.
  "${apt_get[@]}" install -y -q --no-install-recommends "${missing[@]}"
fi

# The share helper is tested under a German locale too (decimal commas must not reach the wire).
if [ "${1:-}" = "--test" ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  "${sudo_cmd[@]}" sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi
