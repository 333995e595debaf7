#!/usr/bin/env bash
# Configures and builds everything into build/ (or $NIMBREL_BUILD_DIR). With CI set, a warning
# in our own code fails the build.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${NIMBREL_BUILD_DIR:-build}
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
werror=()
[ -n "${CI:-}" ] && [ "${CI}" != "false" ] && werror=(-DNIMBREL_WERROR=ON)
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${werror[@]}"
elif [ ${#werror[@]} -gt 0 ]; then
  cmake -S . -B "$build_dir" "${werror[@]}"
fi
cmake --build "$build_dir" --parallel "$(nproc)"
