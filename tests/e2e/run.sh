#!/usr/bin/env bash
# Runs the end-to-end tests: usage run.sh <application binary> <close-window tool> <fake session bus>
#   <update test build of this release> <update test build of the next> <build folder (to install from)>.
# NIMBREL_E2E_ONLY=<name> runs tests/e2e/<name>.test.mjs alone (a shell pattern: "tracker", "[ab]*").
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
NIMBREL_APP=$(realpath "$1")
NIMBREL_CLOSE_WINDOW=$(realpath "$2")
NIMBREL_FAKE_SESSION_BUS=$(realpath "$3")
NIMBREL_UPDATE_CURRENT_APP=$(realpath "$4")
NIMBREL_UPDATE_NEXT_APP=$(realpath "$5")
NIMBREL_BUILD_DIR=$(realpath "$6")
export NIMBREL_APP NIMBREL_CLOSE_WINDOW NIMBREL_FAKE_SESSION_BUS NIMBREL_UPDATE_CURRENT_APP NIMBREL_UPDATE_NEXT_APP \
  NIMBREL_BUILD_DIR
# One file at a time: the files share one display, where windows and focus are global, and one
# session bus, where a notification test counts every Notify call.
exec "$here/../../scripts/headless-session.sh" node --test --test-concurrency=1 --test-timeout=120000 "$here"/${NIMBREL_E2E_ONLY:-*}.test.mjs
