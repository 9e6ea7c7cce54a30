#!/usr/bin/env bash
# The layers of connectors/README.md, checked on every source's includes: a service's folder includes platform/,
# core/, upload/ and connectors/ itself, never another service's folder; what serves every service (connectors/'s own
# files, landing pages, safe links, the S3 protocol client) and the layers below it include no service; outside
# connectors/, only app/ (which registers them), the tests and the benchmarks name a service; the connector contract
# (upload/contract/) and connectors/ do not reach into the upload engine.
# Prints each forbidden include and fails when there is one.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root"
# A service's folder is the one holding its descriptor.
services=$(find connectors -mindepth 2 -maxdepth 2 -name '*Connector.h' -printf '%h\n' | sed 's|^connectors/||')
status=0

refuse() {
  echo "$1: includes $2 ($3)"
  status=1
}

# Every spelling the preprocessor takes: quotes or angle brackets, blanks before and after the "#".
included_paths() {
  sed -n -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]*)[">].*/\1/p' "$1"
}

is_service() {
  local name=$1 service
  for service in $services; do
    [ "$name" = "$service" ] && return 0
  done
  return 1
}

while IFS= read -r source; do
  folder=${source%%/*}
  below=${source#connectors/}
  own=${below%%/*}
  [ "$own" = "$below" ] && own=""
  while IFS= read -r included; do
    top=${included%%/*}
    [ -d "$top" ] || continue
    if [[ $source == upload/contract/* && $included == upload/engine/* ]]; then
      refuse "$source" "$included" "the contract does not reach into the upload engine"
    fi
    if [[ $folder == connectors && $included == upload/engine/* ]]; then
      refuse "$source" "$included" "a connector sees its upload only through upload/contract/TransportJob.h"
    fi
    if [ "$top" = connectors ]; then
      rest=${included#connectors/}
      target=${rest%%/*}
      [ "$target" = "$rest" ] && continue
      is_service "$target" || continue
      if [ "$folder" != connectors ]; then
        refuse "$source" "$included" "only app/ names a service"
      elif ! is_service "$own"; then
        refuse "$source" "$included" "what serves every service names none"
      elif [ "$own" != "$target" ]; then
        refuse "$source" "$included" "another service's folder"
      fi
    elif [ "$folder" = connectors ] && ! [[ $top =~ ^(platform|core|upload)$ ]]; then
      refuse "$source" "$included" "a layer above the services"
    fi
  done < <(included_paths "$source")
done < <(find connectors core platform upload capture menubar settings share-extension login-helper webwindows \
  pdf-module -name '*.h' -o -name '*.cpp' | sort)

exit $status
