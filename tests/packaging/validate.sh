#!/usr/bin/env bash
# Checks the desktop entry and the AppStream metainfo with the freedesktop validators.
# Usage: validate.sh <entry.desktop> <metainfo.xml>; exits 77 (skipped) when a validator is missing.
set -euo pipefail
entry=$1 metainfo=$2
for tool in desktop-file-validate appstreamcli; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (Debian packages desktop-file-utils and appstream)" >&2
    exit 77
  fi
done
# desktop-file-validate exits 0 after warnings and hints; anything it says fails the check.
report=$(desktop-file-validate "$entry" 2>&1) || { echo "$report" >&2; exit 1; }
if [ -n "$report" ]; then echo "$report" >&2; exit 1; fi
appstreamcli validate --no-net --explain "$metainfo"
