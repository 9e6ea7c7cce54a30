#!/usr/bin/env bash
# The connectors' sources are compiled in batches (cmake/FerrywingTargets.cmake); a batch that took files of two
# folders would let a service added beside the others clash with a neighbour's file-scope names. Fails on each batch
# of the build that mixes folders.
#   batches-apart.sh BUILD_DIR
set -euo pipefail
shopt -s nullglob
batches=("$1"/connectors/fw_connectors_batches/batch-*.cpp)
[ "${#batches[@]}" -gt 0 ] || { echo "no batches in $1/connectors/fw_connectors_batches: is this a build with them?"; exit 1; }
status=0
for batch in "${batches[@]}"; do
  # Each source's folder below connectors/, "." for connectors/'s own files.
  folders=$(sed -n 's|^#include "connectors/\([^"/]*\)/.*|\1|p; s|^#include "connectors/[^"/]*".*|.|p' "$batch" | sort -u)
  if [ "$(echo "$folders" | wc -l)" -gt 1 ]; then
    echo "$batch takes the folders" $folders
    status=1
  fi
done
exit $status
