#!/usr/bin/env bash
# Runs the end-to-end tests: usage run.sh <application binary> <close-window tool>.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
NIMBREL_APP=$(realpath "$1")
NIMBREL_CLOSE_WINDOW=$(realpath "$2")
export NIMBREL_APP NIMBREL_CLOSE_WINDOW
exec "$here/../../scripts/headless-session.sh" node --test --test-timeout=120000 "$here/app.test.mjs"
