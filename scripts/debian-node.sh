#!/usr/bin/env bash
# Runs a command with Debian 12's own Node.js (18.x) and npm first on PATH, whatever Node the
# machine carries, so the page's tools are proved on the Node a fresh Debian 12 installs.
#
#   scripts/debian-node.sh [--cache DIR] -- COMMAND [ARG...]
#   e.g.  scripts/debian-node.sh -- bash -c 'cd web && node --version && npm test'
#
# Node comes as Debian's packages, fetched with apt into the cache folder (default
# ${TMPDIR:-/tmp}/nimbrel-debian-node) and unpacked there, not installed. Debian's Node loads some
# of its built-in modules from /usr/share/nodejs, so the command runs in a private mount namespace
# where that folder is the unpacked one: this needs root (as CI has). Debian's npm package pulls in
# some 400 packages, so npm is the upstream release it carries, 9.2.0, from the npm registry.
# Exit status 77 means it cannot run here (not root, or no apt), else the command's own.
set -euo pipefail
cache=${TMPDIR:-/tmp}/nimbrel-debian-node
if [ "${1:-}" = "--cache" ]; then cache=$2; shift 2; fi
[ "${1:-}" = "--" ] && shift
[ $# -gt 0 ] || { echo "usage: $0 [--cache DIR] -- COMMAND [ARG...]" >&2; exit 2; }
npm_version=9.2.0

[ "$(id -u)" -eq 0 ] || { echo "debian-node: needs root for its mount namespace" >&2; exit 77; }
command -v apt-get >/dev/null && command -v dpkg >/dev/null || { echo "debian-node: needs apt and dpkg" >&2; exit 77; }
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
root=$cache/root

node18() {  # the newest Debian 12 nodejs 18 in the package lists
  apt-cache madison nodejs | awk '$3 ~ /^18\./ && /debian/ { print $3; exit }'
}
if [ ! -x "$root/usr/bin/node" ]; then
  version=$(node18)
  [ -n "$version" ] || { apt-get update -qq; version=$(node18); }
  [ -n "$version" ] || { echo "debian-node: no Debian nodejs 18 in the package lists" >&2; exit 1; }
  rm -rf "$cache/debs" "$root.partial"
  mkdir -p "$cache/debs" "$root.partial"
  # nodejs and the libraries and built-in modules it takes from other Debian packages.
  (cd "$cache/debs" && apt-get download -q "nodejs=$version" libnode108 node-acorn node-cjs-module-lexer node-undici) \
    >"$cache/download.log" 2>&1 || { cat "$cache/download.log" >&2; exit 1; }
  for deb in "$cache"/debs/*.deb; do dpkg -x "$deb" "$root.partial"; done
  mv "$root.partial" "$root"
fi
if [ ! -f "$cache/npm/bin/npm-cli.js" ]; then
  rm -rf "$cache/npm.partial"
  mkdir -p "$cache/npm.partial" "$cache/bin"
  (cd "$cache" && npm pack -q "npm@$npm_version" >/dev/null)
  tar -xzf "$cache/npm-$npm_version.tgz" -C "$cache/npm.partial" --strip-components=1
  mv "$cache/npm.partial" "$cache/npm"
  printf '#!/bin/sh\nexec node "%s/npm/bin/npm-cli.js" "$@"\n' "$cache" >"$cache/bin/npm"
  printf '#!/bin/sh\nexec node "%s/npm/bin/npx-cli.js" "$@"\n' "$cache" >"$cache/bin/npx"
  chmod +x "$cache/bin/npm" "$cache/bin/npx"
fi

# The mount point must exist outside the namespace; an empty one is left where there was none.
mkdir -p /usr/share/nodejs
exec unshare -m bash -c '
  set -e
  mount --bind "$1/root/usr/share/nodejs" /usr/share/nodejs
  libraries=$(printf "%s:" "$1"/root/usr/lib/*-linux-gnu)
  export PATH="$1/bin:$1/root/usr/bin:$PATH" LD_LIBRARY_PATH="${libraries%:}"
  shift
  exec "$@"' _ "$cache" "$@"
