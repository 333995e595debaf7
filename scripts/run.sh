#!/usr/bin/env bash
# Builds the application when needed and runs it. Without a display it runs headless instead:
# a virtual display and session bus, the page loaded until it reports ready, a PNG screenshot of
# window "main" written under the build folder; prints the screenshot's path and exits.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
build="$root/build"
if [ ! -f "$build/CMakeCache.txt" ]; then
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target nimbrel --parallel "$(nproc)"
app="$build/src/app/nimbrel"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$app" "$@"
fi

screenshot="$build/screenshots/nimbrel-main.png"
mkdir -p "$(dirname "$screenshot")"
NIMBREL_APP="$app" "$root/scripts/headless-session.sh" node "$root/tests/e2e/screenshot.mjs" "$screenshot"
