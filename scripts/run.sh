#!/usr/bin/env bash
# Builds the application when needed and runs it. Without a display it runs headless instead:
# a virtual display and session bus, the page loaded until it reports ready, a PNG screenshot of
# window "main" written under the build folder. Each step prints one line; what the tools say
# goes to build/logs/run.log, whose end is shown when a step fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
log="$build/logs/run.log"
mkdir -p "$(dirname "$log")"
: >"$log"

step() {
  local title=$1
  shift
  echo "$title"
  if ! "$@" >>"$log" 2>&1; then
    echo "Failed: $title See $log; its last lines:" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
}

configure() {
  local generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
}

step "Checking the system packages (installs what is missing)..." bash "$root/scripts/install-deps.sh"
[ -f "$build/CMakeCache.txt" ] || step "Configuring the build..." configure
step "Building nimbrel..." cmake --build "$build" --target nimbrel --parallel "$(nproc)"
app="$build/src/app/nimbrel"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "Starting nimbrel."
  exec "$app" "$@"
fi

# The session bus and the accessibility daemon report harmless trouble on a virtual display
# ("Failed to set fd limit", "X connection to :0 broken"): it stays in the log.
screenshot="$build/screenshots/nimbrel-main.png"
mkdir -p "$(dirname "$screenshot")"
step "No display: starting nimbrel on a virtual display to take a screenshot..." \
  env NIMBREL_APP="$app" "$root/scripts/headless-session.sh" node "$root/tests/e2e/screenshot.mjs" "$screenshot"
echo "Screenshot of the main window: $screenshot"
