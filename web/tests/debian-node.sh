#!/usr/bin/env bash
# Run through scripts/debian-node.sh, with Debian 12's Node.js first on PATH: installs the page's
# npm packages from the lock file, builds the page and runs its unit tests, as on a fresh machine.
# npm installs into a temporary folder mounted over web/node_modules inside that private mount
# namespace, so the packages the build and the other tests use stay as they are.
# Usage: debian-node.sh <web-dir>
set -euo pipefail
web=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
node_version=$(node --version)
case "$node_version" in
  v18.*) echo "Node.js $node_version, npm $(npm --version)" ;;
  *) echo "expected Debian 12's Node.js 18 first on PATH, found $node_version" >&2; exit 1 ;;
esac
mkdir -p "$work/node_modules" "$web/node_modules"
mount --bind "$work/node_modules" "$web/node_modules"
cd "$web"
npm ci --no-audit --no-fund
npm run build -- --outDir "$work/dist" --emptyOutDir
# The entry, and the modules the page loads on demand in chunks of their own with their styles.
for asset in index.html assets/index-*.js assets/index-*.css assets/logging-*.js assets/logging-*.css \
  assets/updates-*.js assets/updates-*.css; do
  compgen -G "$work/dist/$asset" >/dev/null || { echo "the build made no $asset" >&2; exit 1; }
done
npm test
