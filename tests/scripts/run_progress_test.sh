#!/usr/bin/env bash
# scripts/run.sh shows the build's progress ("N of M steps done": one line that updates on a
# terminal, a line each tenth of the way without one), says once, on a first build, that it takes
# several minutes, shows which Node.js install-deps.sh kept, and on a failed build shows the log's
# end. Runs a copy of the script with stand-ins for install-deps.sh, cmake and the program.
# Usage: run_progress_test.sh <source-dir>
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/scripts" "$work/bin"
cp "$source_dir/scripts/run.sh" "$work/tree/scripts/"
printf '#!/bin/sh\necho "Node.js 20.20.2 kept (the page needs 18.19 or later)."\n' >"$work/tree/scripts/install-deps.sh"
# cmake: configuring writes the cache; building prints ninja's status lines in the form
# NINJA_STATUS asks for ($STEPS of them), then makes the program, or fails when $FAIL is set.
cat >"$work/bin/cmake" <<'FAKE'
#!/usr/bin/env bash
set -euo pipefail
if [ "$1" = -S ]; then mkdir -p "$4" && touch "$4/CMakeCache.txt"; exit 0; fi
build=$2
for ((i = 1; i <= STEPS; i++)); do
  status=${NINJA_STATUS:-"[%f/%t] "}; status=${status//%f/$i}; status=${status//%t/$STEPS}
  echo "${status}Building CXX object step$i.o"
  if [ -n "${FAIL:-}" ]; then echo "step$i.cpp:1:1: error: boom"; exit 1; fi
done
mkdir -p "$build/src/app"
printf '#!/bin/sh\necho "the program ran"\n' >"$build/src/app/nimbrel"
chmod +x "$build/src/app/nimbrel"
FAKE
chmod +x "$work/bin/cmake"

failures=0
check() {  # check <what> <command...>
  local what=$1; shift
  if ! "$@"; then echo "FAIL: $what" >&2; failures=$((failures + 1)); fi
}
run() { env PATH="$work/bin:$PATH" DISPLAY=:99 "$@" bash "$work/tree/scripts/run.sh" 2>&1; }
count() { grep -c -- "$1" <<<"$2" || true; }
note="The first build takes several minutes"

first=$(run STEPS=40)
check "the first build says once that it takes several minutes" test "$(count "$note" "$first")" = 1
progress=$(grep '^  [0-9]* of 40 steps done$' <<<"$first" || true)
check "without a terminal, a progress line each tenth of the way" test "$(wc -l <<<"$progress")" = 11
check "the last progress line counts every step" test "$(tail -n 1 <<<"$progress")" = "  40 of 40 steps done"
check "the Node.js install-deps kept is shown" grep -qx "  Node.js 20.20.2 kept (the page needs 18.19 or later)." <<<"$first"
check "the program starts after the build" test "$(tail -n 1 <<<"$first")" = "the program ran"
check "the tools' lines go to the log, not the screen" test "$(count "Building CXX" "$first")" = 0
check "the log keeps the tools' lines" test "$(count "Building CXX" "$(cat "$work/tree/build/logs/run.log")")" = 40

again=$(run STEPS=3)
check "a later build does not repeat the note" test "$(count "$note" "$again")" = 0

on_terminal=$(env PATH="$work/bin:$PATH" DISPLAY=:99 STEPS=3 script -qec "bash '$work/tree/scripts/run.sh'" /dev/null)
check "on a terminal, one line that updates in place" \
  grep -q $'\r  1 of 3 steps done\r  2 of 3 steps done\r  3 of 3 steps done\r\{0,1\}$' <<<"$on_terminal"

status=0
failed=$(run STEPS=3 FAIL=1) || status=$?
check "a failed build fails the run" test "$status" = 1
check "a failed build names the log and shows its end" grep -q "step1.cpp:1:1: error: boom" <<<"$failed"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "run.sh's build progress: all checks passed"
