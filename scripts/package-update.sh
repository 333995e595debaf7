#!/usr/bin/env bash
# Makes an update package from an installed tree: <out-dir>/Nimbrel-<version>-linux-x86_64.app.tar.gz
# holding only the bundle folder Nimbrel.app (names sorted, owner 0:0, folders and executables
# 0755, other files 0644). Given a minisign secret key, it also signs the package (<package>.minisig)
# and prints the release manifest for it.
# Usage: scripts/package-update.sh <install-prefix> <out-dir> [minisign-secret-key]
set -euo pipefail

fail() { echo "package-update: $*" >&2; exit 1; }
[ $# -eq 2 ] || [ $# -eq 3 ] || fail "usage: $0 <install-prefix> <out-dir> [minisign-secret-key]"
prefix=$1 out=$2 key=${3:-}
here=$(cd "$(dirname "$0")/.." && pwd)

parent="$prefix/lib/nimbrel"
bundle="$parent/Nimbrel.app"
plist="$bundle/Contents/Info.plist"
executable="$bundle/Contents/MacOS/nimbrel-desktop"
[ -d "$bundle" ] && [ ! -L "$bundle" ] || fail "no installed bundle at $bundle (run cmake --install first)"
[ -f "$plist" ] || fail "the bundle has no Contents/Info.plist"
[ -f "$executable" ] && [ -x "$executable" ] || fail "the bundle has no executable Contents/MacOS/nimbrel-desktop"

# The verifier takes regular files and folders only, without set-id or sticky bits.
odd=$(find "$bundle" ! -type f ! -type d -print -quit)
[ -z "$odd" ] || fail "the bundle holds something that is neither a file nor a folder: $odd"
special=$(find "$bundle" -perm /7000 -print -quit)
[ -z "$special" ] || fail "the bundle holds a set-id or sticky entry: $special"

# The version the package must carry is the bundle's own.
version=$(awk '/<key>CFBundleShortVersionString<\/key>/ { found = 1; next }
               found { if (match($0, /<string>[^<]*<\/string>/)) print substr($0, RSTART + 8, RLENGTH - 17); exit }' "$plist")
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "Info.plist has no release version (found \"$version\")"

name="Nimbrel-$version-linux-x86_64.app.tar.gz"
mkdir -p "$out"
package="$out/$name"
partial="$package.partial"
trap 'rm -f "$partial"' EXIT
mtime=()
[ -z "${SOURCE_DATE_EPOCH:-}" ] || mtime=(--mtime="@$SOURCE_DATE_EPOCH" --clamp-mtime)
# X keeps execute for folders and for files executable by anyone, so modes come out 0755 or 0644.
tar --create --format=ustar --sort=name --owner=0 --group=0 --numeric-owner \
    --mode='u=rwX,go=rX' "${mtime[@]}" -C "$parent" Nimbrel.app | gzip -n -9 >"$partial"
mv "$partial" "$package"
trap - EXIT
echo "package: $package" >&2

[ -n "$key" ] || exit 0
[ -f "$key" ] || fail "no minisign secret key at $key"
rm -f "$package.minisig"
minisign -S -s "$key" -m "$package" -x "$package.minisig" >&2
# The manifest the update endpoint serves, for the host the build is configured with.
node - "$here/packaging/update-server.json" "$version" "$name" "$package.minisig" <<'JS'
const { readFileSync } = require('node:fs');
const [settingsFile, version, name, signatureFile] = process.argv.slice(2);
const { host } = JSON.parse(readFileSync(settingsFile, 'utf8'));
const manifest = {
  version,
  pub_date: new Date().toISOString().replace(/\.\d{3}Z$/, 'Z'),
  platforms: {
    'linux-x86_64': {
      url: `https://${host}/downloads/${name}`,
      signature: readFileSync(signatureFile, 'utf8'),
    },
  },
};
process.stdout.write(JSON.stringify(manifest, null, 2) + '\n');
JS
