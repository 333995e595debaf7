#!/usr/bin/env bash
# Installs into a temporary prefix, checks the layout, makes and signs an update package from it,
# checks the archive, then uninstalls from the prefix and checks that only the user's files remain.
# Usage: install_test.sh <source-dir> <build-dir>
set -euo pipefail
source_dir=$1 build_dir=$2
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
prefix="$work/prefix with space"
bundle="$prefix/lib/nimbrel/Nimbrel.app"
failures=0
check() {  # check <what> <command...>
  local what=$1; shift
  if ! "$@"; then echo "FAIL: $what" >&2; failures=$((failures + 1)); fi
}
mode_of() { stat -c '%a' "$1"; }

# A component of its own, so the build folder's install_manifest.txt (the user's install) stays.
cmake --install "$build_dir" --prefix "$prefix" --component nimbrel >/dev/null
cp "$build_dir/install_manifest_nimbrel.txt" "$work/manifest"

# Layout.
expected_files=(
  "lib/nimbrel/Nimbrel.app/Contents/Info.plist"
  "lib/nimbrel/Nimbrel.app/Contents/MacOS/nimbrel-desktop"
  "lib/nimbrel/Nimbrel.app/Contents/Resources/app.nimbrel.desktop.png"
  "bin/nimbrel"
  "share/applications/app.nimbrel.desktop.desktop"
  "share/metainfo/app.nimbrel.desktop.metainfo.xml"
  "share/icons/hicolor/scalable/apps/app.nimbrel.desktop.svg"
  "share/icons/hicolor/32x32/apps/app.nimbrel.desktop.png"
  "share/icons/hicolor/64x64/apps/app.nimbrel.desktop.png"
  "share/icons/hicolor/128x128/apps/app.nimbrel.desktop.png"
  "share/icons/hicolor/256x256/apps/app.nimbrel.desktop.png"
)
listed=$(sed "s|^$prefix/||" "$work/manifest" | sort)
check "the manifest lists exactly the installed files" \
  test "$listed" = "$(printf '%s\n' "${expected_files[@]}" | sort)"
actual=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort)
check "the prefix holds exactly the listed files" test "$actual" = "$listed"
check "bin/nimbrel is a relative link into the bundle" \
  test "$(readlink "$prefix/bin/nimbrel")" = "../lib/nimbrel/Nimbrel.app/Contents/MacOS/nimbrel-desktop"
check "the executable is 0755" test "$(mode_of "$bundle/Contents/MacOS/nimbrel-desktop")" = 755
check "Info.plist is 0644" test "$(mode_of "$bundle/Contents/Info.plist")" = 644
check "the bundle's folders are 0755" test -z "$(find "$bundle" -type d ! -perm 0755)"
check "the installed program starts through bin/nimbrel" \
  test "$("$prefix/bin/nimbrel" --version)" = "Nimbrel 0.1.3"
plist_value() {  # the <string> after <key>$1</key>
  awk -v key="<key>$1</key>" 'index($0, key) { found = 1; next }
    found { sub(/^[ \t]*<string>/, ""); sub(/<\/string>.*/, ""); print; exit }' "$bundle/Contents/Info.plist"
}
check "CFBundleIdentifier" test "$(plist_value CFBundleIdentifier)" = app.nimbrel.desktop
check "CFBundleExecutable" test "$(plist_value CFBundleExecutable)" = nimbrel-desktop
check "CFBundleShortVersionString" test "$(plist_value CFBundleShortVersionString)" = 0.1.3
entry="$prefix/share/applications/app.nimbrel.desktop.desktop"
# The prefix holds a space, so the installed entry quotes the path.
check "the desktop entry starts the installed program" grep -qxF "Exec=\"$prefix/bin/nimbrel\"" "$entry"
check "the desktop entry names the themed icon" grep -qx "Icon=app.nimbrel.desktop" "$entry"
if command -v desktop-file-validate >/dev/null; then
  check "the installed desktop entry is valid" test -z "$(desktop-file-validate "$entry" 2>&1)"
fi

# An update package from the installed tree, with modes the packer has to normalise.
chmod 0600 "$bundle/Contents/Info.plist"
chmod 0666 "$bundle/Contents/Resources/app.nimbrel.desktop.png"
chmod 0700 "$bundle/Contents/MacOS/nimbrel-desktop"
chmod 0775 "$bundle/Contents/Resources"
minisign -G -W -p "$work/key.pub" -s "$work/key.sec" >/dev/null
"$source_dir/scripts/package-update.sh" "$prefix" "$work/out" "$work/key.sec" >"$work/manifest.json" 2>/dev/null
package="$work/out/Nimbrel-0.1.3-linux-x86_64.app.tar.gz"
check "the package verifies with the public key" minisign -Vq -p "$work/key.pub" -m "$package"
check "the manifest names the package and carries its signature" node -e '
  const fs = require("node:fs");
  const [manifestFile, signatureFile] = process.argv.slice(1);
  const m = JSON.parse(fs.readFileSync(manifestFile, "utf8"));
  const p = m.platforms["linux-x86_64"];
  process.exit(m.version === "0.1.3" && p.url.endsWith("/downloads/Nimbrel-0.1.3-linux-x86_64.app.tar.gz") &&
               p.signature === fs.readFileSync(signatureFile, "utf8") ? 0 : 1);' \
  "$work/manifest.json" "$package.minisig"
listing=$(tar --numeric-owner -tvzf "$package" | awk '{ print $1, $2, $6 }')
expected_listing="drwxr-xr-x 0/0 Nimbrel.app/
drwxr-xr-x 0/0 Nimbrel.app/Contents/
-rw-r--r-- 0/0 Nimbrel.app/Contents/Info.plist
drwxr-xr-x 0/0 Nimbrel.app/Contents/MacOS/
-rwxr-xr-x 0/0 Nimbrel.app/Contents/MacOS/nimbrel-desktop
drwxr-xr-x 0/0 Nimbrel.app/Contents/Resources/
-rw-r--r-- 0/0 Nimbrel.app/Contents/Resources/app.nimbrel.desktop.png"
check "the archive holds only Nimbrel.app, sorted, with normalised modes and owners" \
  test "$listing" = "$expected_listing"
if [ "$listing" != "$expected_listing" ]; then echo "$listing" >&2; fi

# A link in the bundle would be refused by every client: the packer refuses it first.
ln -s Info.plist "$bundle/Contents/link"
check "a link in the bundle is refused" \
  bash -c '! "$1" "$2" "$3" 2>/dev/null' _ "$source_dir/scripts/package-update.sh" "$prefix" "$work/out-link"
rm "$bundle/Contents/link"

# Uninstall: everything listed goes, and the application's own folders with it; the user's files
# stay, and so do the shared folders that hold them.
mkdir -p "$prefix/share/app.nimbrel.desktop" "$prefix/lib/other"
echo data >"$prefix/share/app.nimbrel.desktop/clock.sqlite"
echo tool >"$prefix/bin/other-tool"
echo lib >"$prefix/lib/other/file"
cmake -DMANIFEST="$work/manifest" -P "$source_dir/cmake/uninstall.cmake" >/dev/null
left=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort)
check "only the user's files are left" \
  test "$left" = "$(printf '%s\n' bin/other-tool lib/other/file share/app.nimbrel.desktop/clock.sqlite)"
check "the application's folders are gone" test ! -e "$prefix/lib/nimbrel"
check "shared folders stay" test -d "$prefix/share/applications"
check "uninstalling again changes nothing" cmake -DMANIFEST="$work/manifest" -P "$source_dir/cmake/uninstall.cmake"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "install, package and uninstall: all checks passed"
