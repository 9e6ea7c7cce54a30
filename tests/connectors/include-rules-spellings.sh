#!/usr/bin/env bash
# include-rules.sh on a small tree of its own: a forbidden include is refused however it is spelt (quotes or angle
# brackets, blanks around the "#", none before the name), and the allowed ones are not.
#   include-rules-spellings.sh INCLUDE_RULES
set -euo pipefail
rules=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
for folder in connectors/s3 connectors/ssh core platform upload/engine upload/contract capture menubar settings \
  share-extension login-helper webwindows pdf-module; do
  mkdir -p "$tree/$folder"
done
touch "$tree/connectors/s3/S3Connector.h" "$tree/connectors/ssh/SshConnector.h" "$tree/upload/engine/UploadJob.h"

# file|line|refused (yes or no)
cases='connectors/ssh/Quoted.cpp|#include "upload/engine/UploadJob.h"|yes
connectors/ssh/Angled.cpp|#include <upload/engine/UploadJob.h>|yes
connectors/ssh/BlanksAfterHash.cpp|#  include "upload/engine/UploadJob.h"|yes
connectors/ssh/BlanksAround.cpp|  # include <connectors/s3/S3Connector.h>|yes
connectors/ssh/NoBlank.cpp|#include<upload/engine/UploadJob.h>|yes
upload/contract/Tabbed.cpp|#	include	"upload/engine/UploadJob.h"|yes
core/Service.cpp|#include <connectors/s3/S3Connector.h>|yes
connectors/ssh/Own.cpp|#  include <connectors/ssh/SshConnector.h>|no
connectors/ssh/Library.cpp|#include <QString>|no'
while IFS='|' read -r file line _; do
  printf '%s\n' "$line" >"$tree/$file"
done <<<"$cases"

output=$(bash "$rules" "$tree") && status=0 || status=$?
failures=0
while IFS='|' read -r file line refused; do
  if grep -q "^$file: includes " <<<"$output"; then found=yes; else found=no; fi
  if [ "$found" != "$refused" ]; then
    echo "FAIL: $file ($line): refused: $found, expected: $refused"
    failures=$((failures + 1))
  fi
done <<<"$cases"
[ "$status" -eq 1 ] || { echo "FAIL: include-rules.sh ended with $status, not 1"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] || { echo "include-rules.sh said:"; echo "$output"; exit 1; }
echo "include rules: every spelling of a forbidden include refused, the allowed ones not"
