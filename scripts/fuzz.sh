#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# into build-fuzz/ (or $NIMBREL_FUZZ_BUILD_DIR), and runs each target for a time budget on a copy
# of its seed corpus, as many at once as there are cores. Any finding (crash, sanitizer report,
# leak, an input slower than 10 s or above 2 GiB) fails the run; the inputs that caused it are kept
# under <build dir>/findings/<target>/ for a unit-test fixture.
# Usage: scripts/fuzz.sh [seconds-per-target, default 20]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [seconds-per-target]" >&2; exit 2; }
build_dir=${NIMBREL_FUZZ_BUILD_DIR:-build-fuzz}
jobs=${NIMBREL_FUZZ_JOBS:-$(nproc)}

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
werror=()
[ -n "${CI:-}" ] && [ "${CI}" != "false" ] && werror=(-DNIMBREL_WERROR=ON)
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++-14 -DNIMBREL_FUZZ=ON "${werror[@]}" >/dev/null
fi
cmake --build "$build_dir" --target fuzz_targets --parallel "$(nproc)"

targets=()
for corpus in fuzz/corpus/*/; do targets+=("$(basename "$corpus")"); done
for binary in "$build_dir"/fuzz/fuzz_*; do
  name=${binary##*/fuzz_}
  [ -d "fuzz/corpus/$name" ] || { echo "fuzz: target $name has no seed corpus in fuzz/corpus/$name" >&2; exit 1; }
done

# The repository's corpus stays as it is: each run grows a copy.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings="$build_dir/findings"
rm -rf "$findings"

run_target() {
  local name=$1
  cp -r "fuzz/corpus/$name" "$work/$name"
  mkdir -p "$work/$name.artifacts"
  if "$build_dir/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$work/$name.artifacts/" -print_final_stats=1 "$work/$name" >"$work/$name.log" 2>&1; then
    echo "fuzz: $name clean ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$') runs)"
  else
    mkdir -p "$findings/$name"
    cp "$work/$name.artifacts"/* "$findings/$name/" 2>/dev/null || true
    cp "$work/$name.log" "$findings/$name/fuzz.log"
    # One write, so that reports of targets running at once do not interleave.
    local report
    report=$(grep -m1 -E 'ERROR: |runtime error|SUMMARY' "$work/$name.log" || tail -n 5 "$work/$name.log")
    printf 'fuzz: FINDING in %s (inputs and log in %s)\n%s\n' "$name" "$findings/$name/" "$report"
    touch "$work/$name.failed"
  fi
}

echo "fuzz: ${#targets[@]} targets, $seconds s each, $jobs at a time"
for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_target "$name" &
done
wait

failed=()
for name in "${targets[@]}"; do [ -e "$work/$name.failed" ] && failed+=("$name"); done
passed=$(( ${#targets[@]} - ${#failed[@]} ))
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}" >&2
  echo "fuzz: $passed passed, ${#failed[@]} failed"
  exit 1
fi
echo "fuzz: $passed passed, 0 failed"
