#!/usr/bin/env bash
# Installs a build of Ferrywing into a prefix and refreshes the desktop's caches there; or removes such an install
# again, with the entries the programs wrote for the user (launch at login, the file managers' send-to entries).
# scripts/install.sh runs it for ~/.local.
#   scripts/install-into.sh BUILD_DIR PREFIX [OPTION...]   OPTIONs go to `cmake --install` (--strip)
#   scripts/install-into.sh --uninstall PREFIX
set -euo pipefail

# What the install put into the prefix, one path a line, kept there for the removal.
installed_list() { echo "$1/share/ferrywing/installed-files"; }
# The folders the install made for those files, which the removal takes away again once they are empty.
made_folders_list() { echo "$1/share/ferrywing/made-folders"; }

# The folders between the prefix and the files listed on standard input that came into being at or after the given
# time (their birth time; a file system that keeps none gives 0, and then no folder counts as made).
folders_born_since() {
  local prefix=$1 since=$2 path folder
  while IFS= read -r path || [ -n "$path" ]; do
    folder=$(dirname "$path")
    while [[ "$folder" == "$prefix"/* ]]; do
      echo "$folder"
      folder=$(dirname "$folder")
    done
  done | sort -u | while IFS= read -r folder; do
    if [ "$(stat -c %W -- "$folder")" -ge "$since" ]; then echo "$folder"; fi
  done
}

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
  local build_dir=$1 prefix=$2 list made started
  shift 2
  started=$(date +%s)
  cmake --install "$build_dir" --prefix "$prefix" "$@"
  list=$(installed_list "$prefix")
  made=$(made_folders_list "$prefix")
  mkdir -p "$(dirname "$list")"
  cp "$build_dir/install_manifest.txt" "$list"
  # An install over an earlier one keeps the folders that one made.
  { cat "$made" 2>/dev/null || true; { echo "$list"; cat "$list"; } | folders_born_since "$prefix" "$started"; } |
    sort -u >"$made.new"
  mv "$made.new" "$made"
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
  # Launch at login makes the folder when the desktop had none; it goes once empty.
  [ ! -d "$config/autostart" ] || rmdir --ignore-fail-on-non-empty -- "$config/autostart"
  [ -z "$helper" ] || remove_cli "$(readlink -f "$(dirname "$helper")")/ferrywing"
  [ -n "$share" ] || return 0
  for entry in "nautilus/scripts/Share with Ferrywing" kio/servicemenus/ferrywing-share.desktop \
    Thunar/sendto/ferrywing-share.desktop nemo/actions/ferrywing-share.nemo_action applications/ferrywing-share.desktop; do
    remove_naming "$data/$entry" "$share"
  done
  # The file managers' folders that the share helper made for its entries go once empty.
  for folder in nautilus/scripts nautilus kio/servicemenus kio Thunar/sendto Thunar nemo/actions nemo; do
    [ ! -d "$data/$folder" ] || rmdir --ignore-fail-on-non-empty -- "$data/$folder"
  done
  rm -f "$config/Ferrywing/ferrywing-share.ini"
}

uninstall() {
  local prefix=$1 list made path folder folders
  list=$(installed_list "$prefix")
  made=$(made_folders_list "$prefix")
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
  refresh "$prefix"
  folders=$(cat "$made" 2>/dev/null || true)
  rm -f -- "$made"
  rmdir --ignore-fail-on-non-empty -- "$(dirname "$list")"
  [ -z "$folders" ] || remove_made_folders "$prefix" <<<"$folders"
}

# Removes the folders read from standard input once empty, deepest first (a folder sorts after those holding it).
# What the refresh generates in a folder the install made (the menus' cache, a MIME database whose definitions are
# all gone) goes with it.
remove_made_folders() {
  local data=$1/share folder
  sort -r | while IFS= read -r folder; do
    [ -d "$folder" ] || continue
    case "$folder" in
      "$data/applications") [ "$(ls -A "$folder")" != mimeinfo.cache ] || rm -f -- "$folder/mimeinfo.cache" ;;
      "$data/mime") [ -n "$(ls -A "$folder/packages" 2>/dev/null)" ] || rm -rf -- "$folder" ;;
    esac
    [ ! -d "$folder" ] || rmdir --ignore-fail-on-non-empty -- "$folder"
  done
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
