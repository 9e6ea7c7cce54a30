#!/usr/bin/env bash
# Installs a build of Ferrywing into a prefix and refreshes the desktop's caches there; or removes such an install
# again, with the entries the programs wrote for the user (launch at login, the file managers' send-to entries).
# scripts/install.sh runs it for ~/.local.
#   scripts/install-into.sh BUILD_DIR PREFIX [OPTION...]   OPTIONs go to `cmake --install` (--strip)
#   scripts/install-into.sh --uninstall PREFIX
set -euo pipefail

# What the install put into the prefix, one path a line, kept there for the removal.
installed_list() { echo "$1/share/ferrywing/installed-files"; }

# Menus and file managers read the desktop and MIME databases; an icon cache is only refreshed where one exists
# already, since a new one would hide the icons that other programs install there later without refreshing it.
refresh() {
  local data=$1/share
  if [ -d "$data/applications" ] && command -v update-desktop-database >/dev/null; then
    update-desktop-database -q "$data/applications"
  fi
  if [ -d "$data/mime/packages" ] && command -v update-mime-database >/dev/null; then
    update-mime-database "$data/mime"
  fi
  if [ -f "$data/icons/hicolor/icon-theme.cache" ] && command -v gtk-update-icon-cache >/dev/null; then
    gtk-update-icon-cache -q -f -t "$data/icons/hicolor"
  fi
}

install_build() {
  local build_dir=$1 prefix=$2 list
  shift 2
  cmake --install "$build_dir" --prefix "$prefix" "$@"
  list=$(installed_list "$prefix")
  mkdir -p "$(dirname "$list")"
  cp "$build_dir/install_manifest.txt" "$list"
  refresh "$prefix"
}

# Removes the file when it names the program, so that an entry the user made stays.
remove_naming() {
  local file=$1 program=$2
  if [ -f "$file" ] && grep -qF -- "$program" "$file"; then rm -f -- "$file"; fi
}

# The command-line tool `fw` that the General pane installs for this install's program; /usr/local/bin may need root.
remove_cli() {
  local program=$1 tool
  for tool in /usr/local/bin/fw "$HOME/.local/bin/fw"; do
    [ -f "$tool" ] && grep -qF -- "$program" "$tool" || continue
    rm -f -- "$tool" 2>/dev/null || echo "Could not remove $tool: remove it as root (rm $tool)" >&2
  done
}

# The entries that launch at login and the share helper wrote into the user's folders for the programs of this
# install; the share helper's note that it wrote them goes too, so that a new install writes them again.
remove_user_entries() {
  local list=$1 helper share config=${XDG_CONFIG_HOME:-$HOME/.config} data=${XDG_DATA_HOME:-$HOME/.local/share}
  local entry
  helper=$(grep -m1 '/ferrywing-helper$' "$list" || true)
  share=$(grep -m1 '/bin/ferrywing-share$' "$list" || true)
  [ -z "$helper" ] || remove_naming "$config/autostart/net.quorvo.Ferrywing4Helper.desktop" "$helper"
  [ -z "$helper" ] || remove_cli "$(readlink -f "$(dirname "$helper")")/ferrywing"
  [ -n "$share" ] || return 0
  for entry in "nautilus/scripts/Share with Ferrywing" kio/servicemenus/ferrywing-share.desktop \
    Thunar/sendto/ferrywing-share.desktop nemo/actions/ferrywing-share.nemo_action applications/ferrywing-share.desktop; do
    remove_naming "$data/$entry" "$share"
  done
  rm -f "$config/Ferrywing/ferrywing-share.ini"
}

uninstall() {
  local prefix=$1 list path folder
  list=$(installed_list "$prefix")
  [ -f "$list" ] || { echo "No Ferrywing install was found in $prefix" >&2; exit 1; }
  remove_user_entries "$list"
  # The list's last line ends without a newline.
  while IFS= read -r path || [ -n "$path" ]; do
    rm -f -- "$path"
    # The folders of Ferrywing's own (its programs, its documentation) go once empty; shared ones stay.
    folder=$(dirname "$path")
    if [ "$(basename "$folder")" = ferrywing ] && [ -d "$folder" ]; then rmdir --ignore-fail-on-non-empty -- "$folder"; fi
  done <"$list"
  rm -f -- "$list"
  rmdir --ignore-fail-on-non-empty -- "$(dirname "$list")"
  refresh "$prefix"
}

usage() {
  echo "usage: scripts/install-into.sh BUILD_DIR PREFIX [OPTION...] | --uninstall PREFIX" >&2
  exit 2
}

case "${1:-}" in
  --uninstall) [ $# -eq 2 ] || usage; uninstall "$2" ;;
  "" | -*) usage ;;
  *) [ $# -ge 2 ] || usage; install_build "$@" ;;
esac
