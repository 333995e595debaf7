#!/usr/bin/env bash
# Builds the libraries, the C++ unit tests and the harness twice more and runs them:
#   build-asan  AddressSanitizer + UndefinedBehaviorSanitizer: every C++ unit test and harness test
#   build-tsan  ThreadSanitizer: the unit tests that start threads, and the harness tests
# Any report fails the run, in a test or in a process a test started: the sanitizers write their
# reports to files, and one file is a failure.
#
#   bash scripts/sanitize.sh [address|thread]...   (both when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
launcher=()
[ -n "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER="$CMAKE_CXX_COMPILER_LAUNCHER")
jobs=$(nproc)
kinds=("$@")
if [ ${#kinds[@]} -eq 0 ]; then
  kinds=(address thread)
  # Two more full builds take over an hour on two cores; there the thread run waits for a bigger
  # machine (or an explicit `sanitize.sh thread`).
  if [ "$jobs" -lt 4 ]; then
    echo "sanitize.sh: $jobs cores: AddressSanitizer and UndefinedBehaviorSanitizer only"
    kinds=(address)
  fi
fi

suppressions=$root/scripts/sanitizers

run() {
  local kind=$1 dir logs status=0
  case $kind in
    address) dir=build-asan ;;
    thread) dir=build-tsan ;;
    *) echo "sanitize.sh: unknown sanitizer $kind (address or thread)" >&2; return 2 ;;
  esac
  echo "== $kind: building $dir"
  # Called in an `||` list, where `set -e` does not act: a failed step ends this run here, since
  # its tests could only fail as not built.
  cmake -S . -B "$dir" "${generator[@]}" "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DNIMBREL_SANITIZE="$kind" >/dev/null || status=$?
  [ "$status" -eq 0 ] && { cmake --build "$dir" --parallel "$jobs" || status=$?; }
  if [ "$status" -ne 0 ]; then
    echo "== $kind: build failed (status $status); its tests are not run" >&2
    return "$status"
  fi
  logs=$root/$dir/sanitizer-reports
  rm -rf "$logs"
  mkdir -p "$logs"
  echo "== $kind: running the tests"
  (
    export ASAN_OPTIONS="log_path=$logs/asan:detect_leaks=1:strict_init_order=1:check_initialization_order=1"
    export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="log_path=$logs/ubsan:suppressions=$suppressions/ubsan.supp:print_stacktrace=1:halt_on_error=1"
    export TSAN_OPTIONS="log_path=$logs/tsan:suppressions=$suppressions/tsan.supp:second_deadlock_stack=1"
    ctest --test-dir "$dir" --output-on-failure --parallel "$jobs"
  ) || status=$?
  if compgen -G "$logs/*" >/dev/null; then
    echo "== $kind: sanitizer reports:" >&2
    cat "$logs"/* >&2
    status=1
  fi
  [ "$status" -eq 0 ] && echo "== $kind: clean"
  return "$status"
}

# The first failed run's status ends the script; the other sanitizer still runs.
failed=0
for kind in "${kinds[@]}"; do
  status=0
  run "$kind" || status=$?
  if [ "$failed" -eq 0 ]; then failed=$status; fi
done
exit "$failed"
