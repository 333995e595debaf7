#!/usr/bin/env bash
# The README's sequence: scripts/run.sh's build step (the program's target alone), then
# "cmake --install", then the uninstall, which leaves nothing. The build folder is fully built when
# tests run, so the build step alone proves little: every file the install takes from the build
# folder must be one that building the program makes (or one that configuring made).
# Usage: after_run_test.sh <source-dir> <build-dir>
set -euo pipefail
source_dir=$1 build_dir=$(cd "$2" && pwd)
grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$build_dir/CMakeCache.txt" || { echo "needs a Ninja build folder" >&2; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# run.sh's build step.
cmake --build "$build_dir" --target nimbrel >/dev/null

# What the install takes from the build folder, and what building the program makes.
mapfile -t taken < <(find "$build_dir" -name cmake_install.cmake -exec grep -ho "\"$build_dir/[^\"]*\"" {} + |
  tr -d '"' | sort -u)
[ "${#taken[@]}" -gt 0 ] || fail "the install rules name no file of the build folder"
made=$(cd "$build_dir" && ninja -t commands nimbrel)
for file in "${taken[@]}"; do
  relative=${file#"$build_dir"/}
  # A file no build step makes was written when configuring.
  (cd "$build_dir" && ninja -t query "$relative" 2>/dev/null | grep -q '^  input:') || continue
  # The command that makes the file (the last of those it needs) runs when building the program.
  own=$(cd "$build_dir" && ninja -t commands "$relative" | tail -n 1)
  grep -qxF -e "$own" <<<"$made" || fail "the install takes $relative, which building nimbrel does not make"
done

# All install rules are the one component, so installing it is "cmake --install" (a component
# keeps its own manifest: the build folder's install_manifest.txt, the user's install, stays).
others=$(find "$build_dir" -name cmake_install.cmake -exec grep -ho 'CMAKE_INSTALL_COMPONENT STREQUAL "[^"]*"' {} + |
  grep -v '"nimbrel"' || true)
[ -z "$others" ] || fail "install rules outside the nimbrel component: $others"
prefix="$work/prefix"
if cmake --install "$build_dir" --prefix "$prefix" --component nimbrel >"$work/install.log" 2>&1; then
  cp "$build_dir/install_manifest_nimbrel.txt" "$work/manifest"
  "$prefix/bin/nimbrel" --version >/dev/null || fail "the installed program does not start"
  cmake -DMANIFEST="$work/manifest" -P "$source_dir/cmake/uninstall.cmake" >/dev/null
  left=$(cd "$prefix" && find . -mindepth 1 \( ! -type d -o -path ./lib/nimbrel \) | sort)
  [ -z "$left" ] || fail "the uninstall left: $left"
else
  cat "$work/install.log" >&2
  fail "cmake --install failed"
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "build the program, install, uninstall: all checks passed"
