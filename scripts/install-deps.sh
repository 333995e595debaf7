#!/usr/bin/env bash
# Installs every Debian and npm dependency of the build and the tests. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

# The Debian packages, by what needs them; the README lists the same groups (a test compares them).
# "install-deps.sh --list" prints them, one group a line, and installs nothing.
build=(build-essential cmake pkg-config ninja-build librsvg2-bin)
libraries=(
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev
  libsqlite3-dev libsodium-dev nlohmann-json3-dev libcurl4-openssl-dev
  zlib1g-dev libplist-dev libbrotli-dev libpng-dev libhowardhinnant-date-dev tzdata
)
page_build=(nodejs npm)
tests=(
  libgtest-dev libgmock-dev googletest
  xvfb xauth dbus dbus-bin webkit2gtk-driver minisign openssl dunst imagemagick fonts-noto-core
  # The first face of each font stack, so none waits on font matching: Inter, and Liberation
  # Serif where Georgia is missing.
  fonts-inter fonts-liberation2
  sqlite3 xdotool xsettingsd desktop-file-utils appstream
  # The locale sources a test compiles a comma locale from.
  locales
)
# The fuzz targets: clang with its runtime libraries (libFuzzer, the sanitizers), which clang-14
# only recommends.
fuzzing=(clang-14 libclang-rt-14-dev)
if [ "${1:-}" = --list ]; then
  echo "build: ${build[*]}"
  echo "libraries: ${libraries[*]}"
  echo "page build: ${page_build[*]}"
  echo "tests: ${tests[*]}"
  echo "fuzzing: ${fuzzing[*]}"
  exit 0
fi
packages=("${build[@]}" "${libraries[@]}" "${page_build[@]}" "${tests[@]}" "${fuzzing[@]}")

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# The oldest Node.js the page's tools run on, as web/package.json names it (">=18.19").
node_minimum=$(sed -n 's/^ *"node": *">=\([0-9.]*\)".*/\1/p' web/package.json)
[ -n "$node_minimum" ] || { echo "install-deps: web/package.json names no minimum Node.js version" >&2; exit 1; }
node_version() { if command -v node >/dev/null; then node --version | sed 's/^v//'; fi; }
new_enough() {  # new_enough <version>: at least node_minimum
  [ -n "$1" ] && [ "$(printf '%s\n%s\n' "$node_minimum" "$1" | sort -V | head -n 1)" = "$node_minimum" ]
}

wanted=()
for p in "${packages[@]}"; do
  case "$p" in nodejs | npm) continue ;; esac
  installed "$p" || wanted+=("$p")
done
# A Node.js from outside Debian is kept when it is new enough and brings npm; otherwise Debian's.
found=$(node_version)
if new_enough "$found" && command -v npm >/dev/null; then
  node_note="Node.js $found kept (the page needs $node_minimum or later)."
else
  debian_node="installing Debian's nodejs and npm."
  if installed nodejs && installed npm; then
    debian_node="Debian's nodejs and npm are installed already."
  else
    installed nodejs || wanted+=(nodejs)
    installed npm || wanted+=(npm)
  fi
  if [ -z "$found" ]; then
    node_note="Node.js not found: $debian_node"
  elif new_enough "$found"; then
    node_note="Node.js $found has no npm: $debian_node"
  else
    node_note="Node.js $found is older than the page needs ($node_minimum): $debian_node"
  fi
fi
echo "$node_note"

if [ "${#wanted[@]}" -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q --no-install-recommends "${wanted[@]}"
fi
# Another Node.js earlier on PATH would still shadow Debian's.
found=$(node_version)
if ! new_enough "$found" || ! command -v npm >/dev/null; then
  echo "install-deps: $(command -v node || echo node) is ${found:-missing} (npm: $(command -v npm || echo missing));" \
    "the page needs Node.js $node_minimum or later with npm first on PATH (Debian's is /usr/bin/node)" >&2
  exit 1
fi

if [ -f web/package-lock.json ]; then
  if [ ! -d web/node_modules ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
    (cd web && npm ci --no-audit --no-fund)
  fi
fi
