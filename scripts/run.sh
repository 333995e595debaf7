#!/usr/bin/env bash
# Builds the application when needed and runs it. Without a display it runs headless instead:
# a virtual display and session bus, the page loaded until it reports ready, a PNG screenshot of
# window "main" written under the build folder. Each step prints one line (the build also its
# progress, on a line that updates); what the tools say goes to build/logs/run.log, whose end is
# shown when a step fails.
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

# The build tool's "[done/total]" status (ninja's, or make's "[ NN%]") becomes one line that
# updates in place; without a terminal, a line each tenth of the way. Every line goes to the log.
progress() {
  local line finished=0 total=0 tenth=-1 tty=false
  [ -t 1 ] && tty=true
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    if [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
      finished=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]}
    elif [[ $line =~ ^\[\ *([0-9]+)%\] ]]; then
      finished=${BASH_REMATCH[1]} total=100
    else
      continue
    fi
    if $tty; then
      printf '\r  %d of %d steps done' "$finished" "$total"
    elif [ $((finished * 10 / total)) -gt "$tenth" ]; then
      tenth=$((finished * 10 / total))
      printf '  %d of %d steps done\n' "$finished" "$total"
    fi
  done
  if $tty && [ "$total" -gt 0 ]; then printf '\n'; fi
}

build_program() {
  echo "Building nimbrel..."
  if [ ! -e "$app" ]; then
    echo "  The first build takes several minutes (about 10 on 8 cores); later ones rebuild only what changed."
  fi
  if ! NINJA_STATUS="[%f/%t] " cmake --build "$build" --target nimbrel --parallel "$(nproc)" 2>&1 | progress; then
    echo "Failed: Building nimbrel... See $log; its last lines:" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
}

app="$build/src/app/nimbrel"
step "Checking the system packages (installs what is missing)..." bash "$root/scripts/install-deps.sh"
# install-deps.sh says in one line which Node.js it kept or installed.
grep -m 1 '^Node\.js' "$log" | sed 's/^/  /' || true
[ -f "$build/CMakeCache.txt" ] || step "Configuring the build..." configure
build_program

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
