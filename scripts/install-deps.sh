#!/usr/bin/env bash
# Installs every Debian and npm dependency of the build and the tests. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config ninja-build librsvg2-bin
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev
  libsqlite3-dev libsodium-dev nlohmann-json3-dev libcurl4-openssl-dev
  zlib1g-dev libplist-dev libbrotli-dev libpng-dev libhowardhinnant-date-dev tzdata
  libgtest-dev libgmock-dev googletest
  # The fuzz targets: clang with its runtime libraries (libFuzzer, the sanitizers), which clang-14
  # only recommends.
  clang-14 libclang-rt-14-dev
  nodejs npm
  xvfb xauth dbus dbus-bin webkit2gtk-driver minisign openssl dunst imagemagick fonts-noto-core
  # The first face of each font stack, so none waits on font matching: Inter, and Liberation
  # Serif where Georgia is missing.
  fonts-inter fonts-liberation2
  sqlite3 xdotool xsettingsd desktop-file-utils appstream
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The machine's Node.js may come from outside Debian; keep it when it is new enough.
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/nodejs}"); missing=("${missing[@]/npm}")
fi
wanted=()
for p in "${missing[@]}"; do [ -n "$p" ] && wanted+=("$p"); done
if [ "${#wanted[@]}" -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q --no-install-recommends "${wanted[@]}"
fi

if [ -f web/package-lock.json ]; then
  if [ ! -d web/node_modules ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
    (cd web && npm ci --no-audit --no-fund)
  fi
fi
