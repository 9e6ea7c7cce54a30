#!/usr/bin/env bash
# Ferrywing as scripts/install-into.sh (the install of scripts/install.sh) puts it into a prefix, started the ways a
# desktop starts it, under Xvfb with trayer as the tray host and a PATH without the prefix; for each prefix below
# (~/.local as scripts/install.sh, and one that needs the desktop entries' quoting):
#  - the desktop entries pass desktop-file-validate and name their programs by full path with TryExec, the icon is in
#    the hicolor theme at 48 and 256 px and scalable, the AppStream metadata passes appstreamcli validate, no Debian
#    packaging file is installed;
#  - the menu entry claims only Ferrywing's own file type: GIO opens text, images, PDFs and folders with other
#    programs, and landing-page designs with Ferrywing;
#  - no installed program or module misses a library or looks into the build tree for one;
#  - the menu entry, run by `gio launch`, starts the installed program: the tray icon appears, the endpoint answers
#    /status, the process maps the installed tray module; with the SSH peer, a PDF given to `bin/ferrywing` is
#    uploaded, its thumbnail loads the installed PDF module, and its notification carries the icon and the
#    desktop-entry hint of the menu entry;
#  - the share entry starts the installed ferrywing-share, which names itself in the file-manager entries it adds;
#  - the autostart entry that launch at login writes for the installed helper starts the installed program and shows
#    its name, comment and icon;
#  - with the programs gone, the entries left in the user's folders start nothing, and the Nautilus script and the
#    command-line tool `fw` say Ferrywing is not installed and fail;
#  - --uninstall removes every installed file, the entries written for the user, `fw` among them, and the folders
#    made for them that are left empty (the autostart folder too).
# Exit 77 (skipped) without Xvfb, trayer, xdotool, gio, curl, desktop-file-validate or appstreamcli. The PDF upload needs the SSH
# peer and the Secret Service of ./test.sh; without them the rest runs and the run ends as skipped, or failed under
# ./test.sh.
#   install-end-to-end.sh BUILD_DIR LOGIN_SWITCH SETTINGS_TOOL
set -euo pipefail
build_dir=$1
switch=$2
settings_tool=$3

# shellcheck source=../support/end-to-end.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/end-to-end.sh"

require_tools Xvfb trayer xdotool gio curl desktop-file-validate appstreamcli update-mime-database dbus-daemon \
  dbus-monitor
install_into="$(dirname "${BASH_SOURCE[0]}")/../../scripts/install-into.sh"
start_run install
# The programs started through gio are no children of this script.
cleanup() {
  stop_installed
  end_run
}
trap cleanup EXIT
start_display_and_home 1024x768
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
if has_ssh_peer; then
  connect_to_ssh_peer "$settings_tool" install
else
  part_without_peer "$ssh_peer_name" "the PDF upload"
  use_private_session_bus
fi
export PATH=/usr/local/bin:/usr/bin:/bin
# GLib starts no entry whose program path holds a %, however it is quoted, so the second prefix has none.
prefixes=("$HOME/.local" "$work/pre fix \$HOME \"quoted\"")

is_running() { [ -n "$(processes_running "$1")" ]; }
is_not_running() { [ -z "$(processes_running "$1")" ]; }

stop_installed() {
  [ -n "${program:-}" ] || return 0
  local pid
  for pid in $(processes_running "$program"); do kill "$pid" 2>/dev/null || true; done
  wait_for "$patience" is_not_running "$program" || fail "the installed program did not end"
}

maps_file() { grep -qF "$2" "/proc/$1/maps"; }

# Whether a notification with this text went out with the menu entry's icon and desktop-entry hint.
notified() {
  awk -v RS='method call' -v text="string \"$1\"" 'index($0, text) && index($0, "string \"ferrywing\"") &&
    index($0, "string \"desktop-entry\"") { found = 1 } END { exit !found }' "$work/notify.log"
}

# Whether GIO names Ferrywing's entry among the programs for the file type.
gio_offers_ferrywing() { [[ "$(gio mime "$1" 2>&1)" =~ ferrywing(-share)?\.desktop ]]; }

# The entries a user's folders hold for the programs of this install once the programs ran.
user_entries() {
  echo "$XDG_CONFIG_HOME/autostart/net.quorvo.Ferrywing4Helper.desktop"
  echo "$XDG_DATA_HOME/Thunar/sendto/ferrywing-share.desktop"
  echo "$XDG_DATA_HOME/kio/servicemenus/ferrywing-share.desktop"
  echo "$XDG_DATA_HOME/nemo/actions/ferrywing-share.nemo_action"
  echo "$XDG_DATA_HOME/nautilus/scripts/Share with Ferrywing"
}

# Every ELF file below the folder finds its libraries outside the build tree.
check_libraries() {
  local file
  while IFS= read -r -d '' file; do
    readelf -h "$file" >/dev/null 2>&1 || continue
    if readelf -d "$file" | grep -qE '\((RPATH|RUNPATH)\)'; then fail "$file carries a run path"; fi
    if ldd "$file" | grep -q 'not found'; then fail "$file misses libraries"; fi
  done < <(find "$1" -type f -print0)
}

for prefix in "${prefixes[@]}"; do
  echo "== prefix: $prefix"
  "$install_into" "$build_dir" "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
  cp "$build_dir/install_manifest.txt" "$work/installed"
  export XDG_DATA_DIRS="$prefix/share:/usr/local/share:/usr/share"
  program_dir=$(dirname "$(readlink -f "$prefix/bin/ferrywing")")
  program="$program_dir/ferrywing"
  grep -qxF "$prefix/share/applications/ferrywing.desktop" "$work/installed" || fail "the install's list lacks the menu entry"
  for path in bin/ferrywing-share share/applications/ferrywing.desktop share/applications/ferrywing-share.desktop \
    share/icons/hicolor/scalable/apps/ferrywing.svg share/icons/hicolor/48x48/apps/ferrywing.png \
    share/icons/hicolor/256x256/apps/ferrywing.png share/mime/packages/ferrywing.xml \
    share/metainfo/net.quorvo.Ferrywing.metainfo.xml; do
    [ -f "$prefix/$path" ] || fail "$path is not installed"
  done
  for path in share/lintian share/doc/ferrywing/changelog.Debian.gz; do
    [ ! -e "$prefix/$path" ] || fail "the Debian packaging file $path is installed"
  done
  appstreamcli validate --no-net "$prefix/share/metainfo/net.quorvo.Ferrywing.metainfo.xml" ||
    fail "the AppStream metadata is not valid"
  for type in text/plain image/png image/jpeg application/pdf application/zip application/octet-stream \
    inode/directory video/mp4; do
    if gio_offers_ferrywing "$type"; then fail "Ferrywing claims $type: $(gio mime "$type" 2>&1)"; fi
  done
  printf '<html><body>__FILENAME__</body></html>\n' >"$work/Design.ferrywinglandingpage"
  design_type=$(gio info -a standard::content-type "$work/Design.ferrywinglandingpage" | sed -n 's/^ *standard::content-type: //p')
  [ "$design_type" = application/x-ferrywing-landingpage ] || fail "a landing-page design is of type $design_type"
  [[ "$(gio mime "$design_type")" == "Default application for "*": ferrywing.desktop"$'\n'* ]] ||
    fail "Ferrywing does not open landing-page designs: $(gio mime "$design_type" 2>&1)"
  for name in ferrywing ferrywing-helper ferrywing-webwindows libferrywing-tray.so libferrywing-pdf.so; do
    [ -f "$program_dir/$name" ] || fail "$name is not next to the installed program in $program_dir"
  done
  [[ "$program_dir" == "$prefix"/lib* ]] || fail "the program lies in $program_dir"
  for entry in "$prefix"/share/applications/ferrywing*.desktop; do
    desktop-file-validate "$entry" || fail "$entry is not valid"
    grep -qxF "TryExec=$prefix/bin/$(basename "$entry" .desktop)" "$entry" || fail "$entry names no program to try"
  done
  check_libraries "$prefix"

  # The menu entry.
  rm -rf "$XDG_STATE_HOME/Ferrywing/logs"
  gio launch "$prefix/share/applications/ferrywing.desktop" >"$work/launch.log" 2>&1 ||
    fail "gio could not launch the menu entry: $(cat "$work/launch.log")"
  if wait_for 30 has_icon; then
    pid=$(processes_running "$program")
    [ -n "$pid" ] || fail "the tray icon is not the installed program's"
    for pid in $pid; do
      maps_file "$pid" "$program_dir/libferrywing-tray.so" || fail "the program did not load the installed tray module"
      if maps_file "$pid" "$build_dir/"; then fail "the installed program maps files of the build tree"; fi
    done
    status=$(curl -sS --max-time 5 http://127.0.0.1:34344/status) || fail "the endpoint did not answer /status"
    [[ "$status" == *'"version"'* ]] || fail "/status answered \"$status\""
    if [ -n "${upload_folder:-}" ]; then
      printf '%%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\ntrailer<</Root 1 0 R>>\n%%%%EOF\n' \
        >"$work/Report.pdf"
      # The calls to the notification service, answered or not (no service need be there).
      dbus-monitor "interface='org.freedesktop.Notifications',member='Notify'" >"$work/notify.log" 2>&1 &
      background+=($!)
      timeout 10 "$prefix/bin/ferrywing" "$work/Report.pdf" || fail "bin/ferrywing did not hand the PDF over"
      wait_for 60 maps_file "$pid" "$program_dir/libferrywing-pdf.so" ||
        fail "the PDF's thumbnail did not load the installed PDF module"
      wait_for "$patience" bash -c "ls '$upload_folder' | grep -q '\\.pdf\$'" || fail "the PDF did not reach the server"
      wait_for "$patience" notified "Report.pdf successfully uploaded!" ||
        fail "the upload's notification lacks the program's icon or desktop entry: $(cat "$work/notify.log")"
    fi
  else
    fail "the menu entry showed no tray icon: $(cat "$work/launch.log" "$XDG_STATE_HOME"/Ferrywing/logs/*.log 2>/dev/null | tail -n 20)"
  fi
  stop_installed

  # The share entry: without files it adds the file-manager entries, which name the program that wrote them, and
  # ends; run without files, the program prints its usage.
  rm -rf "$XDG_DATA_HOME"/{Thunar,nautilus,kio,nemo} "$XDG_CONFIG_HOME/Ferrywing/ferrywing-share.ini"
  gio launch "$prefix/share/applications/ferrywing-share.desktop" >>"$work/launch.log" 2>&1 || true
  script="$XDG_DATA_HOME/nautilus/scripts/Share with Ferrywing"
  # The program notes the entries as added once it has written them all.
  if wait_for 20 grep -qx "fileManagerEntriesInstalled=true" "$XDG_CONFIG_HOME/Ferrywing/ferrywing-share.ini"; then
    desktop-file-validate "$XDG_DATA_HOME/Thunar/sendto/ferrywing-share.desktop" || fail "the Thunar entry is not valid"
    if usage=$("$script" 2>&1); then fail "the Nautilus script's program did not ask for files"; fi
    [[ "$usage" == *ferrywing-share* ]] || fail "the Nautilus script did not start ferrywing-share: $usage"
  else
    fail "the share entry added no file-manager entries"
  fi

  # Launch at login: the installed helper, next to the installed program, as the General pane's switch names it.
  "$switch" "$program_dir/ferrywing-helper" on || fail "the switch did not turn on"
  gio launch "$XDG_CONFIG_HOME/autostart/net.quorvo.Ferrywing4Helper.desktop" >>"$work/launch.log" 2>&1 ||
    fail "gio could not launch the autostart entry"
  wait_for "$patience" is_running "$program" || fail "launch at login did not start the installed program"
  wait_for "$patience" has_icon || fail "the program started at login showed no tray icon"
  stop_installed
  autostart="$XDG_CONFIG_HOME/autostart/net.quorvo.Ferrywing4Helper.desktop"
  desktop-file-validate "$autostart" || fail "the autostart entry is not valid"
  for line in Name=Ferrywing "Comment=Starts Ferrywing when you log in" Icon=ferrywing \
    "TryExec=$program_dir/ferrywing-helper"; do
    grep -qxF "$line" "$autostart" || fail "the autostart entry lacks $line"
  done

  # The command-line tool as the General pane writes it for the installed program.
  cli="$HOME/.local/bin/fw"
  mkdir -p "$(dirname "$cli")"
  sed "s|@FERRYWING@|'$program'|" "$(dirname "${BASH_SOURCE[0]}")/../../settings/resources/fw.sh" >"$cli"
  chmod 755 "$cli"

  # The programs gone (as a package removal leaves the user's folders), the entries there start nothing.
  mv "$program_dir" "$program_dir.gone"
  mv "$prefix/bin/ferrywing-share" "$work/ferrywing-share.gone"
  for entry in "$autostart" "$XDG_DATA_HOME/Thunar/sendto/ferrywing-share.desktop"; do
    if gio launch "$entry" "$work/Report.pdf" >>"$work/launch.log" 2>&1; then fail "$entry still starts"; fi
  done
  if script_said=$("$script" "$work/Report.pdf" 2>&1); then fail "the Nautilus script succeeded with its program gone"; fi
  [[ "$script_said" == *"Ferrywing is not installed"* ]] || fail "the Nautilus script with its program gone said: $script_said"
  if cli_said=$("$cli" "$work/Report.pdf" 2>&1); then fail "fw succeeded with its program gone"; fi
  [[ "$cli_said" == *"Ferrywing is not installed"* ]] || fail "fw with its program gone said: $cli_said"
  mv "$program_dir.gone" "$program_dir"
  mv "$work/ferrywing-share.gone" "$prefix/bin/ferrywing-share"
  "$switch" "$program_dir/ferrywing-helper" off || fail "the switch did not turn off"
  [ ! -e "$autostart" ] || fail "the switch left the autostart entry"
  "$switch" "$program_dir/ferrywing-helper" on || fail "the switch did not turn on again"

  "$install_into" --uninstall "$prefix" >>"$work/install.log" 2>&1 || fail "--uninstall failed: $(cat "$work/install.log")"
  while IFS= read -r path; do
    [ ! -e "$path" ] || fail "--uninstall left $path"
  done < <(cat "$work/installed"; echo; user_entries; echo "$cli")
  # This run's home had no autostart folder: launch at login made it.
  for path in "$program_dir" "$prefix/share/ferrywing" "$prefix/share/doc/ferrywing" "$XDG_CONFIG_HOME/autostart"; do
    [ ! -e "$path" ] || fail "--uninstall left $path"
  done
  # This run's home is new, so the install made the folders its files went into, and the share helper those of its
  # entries: none is left. The install knows the folders it made by their birth time, which some file systems do not
  # keep.
  if [ "$(stat -c %W "$work")" != 0 ]; then
    while IFS= read -r path; do
      [ ! -e "$path" ] || fail "--uninstall left the folder $path: $(ls -A "$path")"
    done < <(dirname "$program_dir"; echo "$prefix/share/icons/hicolor/48x48/apps"; echo "$prefix/share/mime"
      echo "$prefix/share/metainfo"; for folder in nautilus/scripts kio/servicemenus Thunar/sendto nemo/actions; do
        echo "$XDG_DATA_HOME/$folder"
      done)
  else
    echo "note: $work keeps no birth times: the folders the install made stay, and are not checked"
  fi
  if gio_offers_ferrywing application/x-ferrywing-landingpage; then
    fail "GIO still offers the removed Ferrywing: $(gio mime application/x-ferrywing-landingpage 2>&1)"
  fi
done

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed; launch log:"; cat "$work/launch.log"; exit 1; }
end_skipped_parts
echo "install end-to-end: all checks passed"
