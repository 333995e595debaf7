#!/usr/bin/env bash
# Installs what the build and the tests need, builds, and runs every test: the C++ unit tests,
# the page's unit tests and the end-to-end tests in the real window; then the unit and harness
# tests again under the sanitizers, and every fuzz target for 20 s.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
build_dir=${NIMBREL_BUILD_DIR:-build}
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" "$@"
bash scripts/sanitize.sh
bash scripts/fuzz.sh 20
