#!/usr/bin/env bash
# Runs the end-to-end tests: usage run.sh <application binary> <close-window tool> <fake session bus>.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
NIMBREL_APP=$(realpath "$1")
NIMBREL_CLOSE_WINDOW=$(realpath "$2")
NIMBREL_FAKE_SESSION_BUS=$(realpath "$3")
export NIMBREL_APP NIMBREL_CLOSE_WINDOW NIMBREL_FAKE_SESSION_BUS
# One file at a time: the files share one display, where windows and focus are global, and one
# session bus, where a notification test counts every Notify call.
exec "$here/../../scripts/headless-session.sh" node --test --test-concurrency=1 --test-timeout=120000 "$here"/*.test.mjs
