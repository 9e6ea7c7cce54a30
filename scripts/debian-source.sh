#!/usr/bin/env bash
# Usage: debian-source.sh PACKAGE SUITE VERSION FOLDER
# Unpacks the source package PACKAGE of Debian's SUITE (Debian's patches applied) into FOLDER/PACKAGE-VERSION and
# prints its Debian version, which must be of the upstream VERSION. The source comes through a private apt
# configuration: the system's apt sources and lists stay as they are.
set -euo pipefail

package=$1
suite=$2
version=$3
folder=$4
apt_dir=$(mktemp -d /tmp/ferrywing-apt-XXXXXX)
trap 'rm -rf "$apt_dir"' EXIT
log=$apt_dir/log

fail() {
  echo "debian-source.sh: $1 (output follows)" >&2
  cat "$log" >&2
  exit 1
}

# The archive the system already installs Debian from; deb.debian.org when apt knows of none yet.
# shellcheck disable=SC2016 # apt's own format field
mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Label: Debian' | head -n 1)
mirror=${mirror:-http://deb.debian.org/debian/}
echo "Fetching $package $version from Debian's $suite source package at $mirror" >&2

mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$folder"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main" >"$apt_dir/sources.list"
apt_options=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
  # apt would otherwise download as its own user, who cannot write into this private folder.
  -o APT::Sandbox::User="$(id -un)"
)
# apt-get update ends with 0 even when an index failed to download, so the index itself is looked for; a download
# that failed once (a mirror in sync, a dropped connection) is tried again.
has_source_index() { compgen -G "$apt_dir/lists/*_Sources*" >/dev/null; }
for attempt in 1 2 3; do
  apt-get "${apt_options[@]}" update >"$log" 2>&1 && has_source_index && break
  [ "$attempt" -lt 3 ] || fail "cannot read the $suite source index from $mirror"
  sleep $((attempt * 5))
done
(cd "$folder" && apt-get "${apt_options[@]}" source "$package") >"$log" 2>&1 ||
  fail "cannot obtain the $package source package of $suite from $mirror"
debian_version=$(sed -n 's/^Version: //p' "$folder/${package}"_*.dsc)
[[ "$debian_version" == "$version"-* ]] ||
  fail "$suite carries $package $debian_version, not $version; update the version line of the script that asked"
echo "$debian_version"
