#!/usr/bin/env bash
# scripts/sanitize.sh stops a sanitizer's run at its failed build, with the build's status, and
# runs no test of it: a copy of the script runs with a `cmake` whose build fails (or, last,
# succeeds) and a `ctest` that only records that it ran.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts" "$work/bin"
cp "$source_dir/scripts/sanitize.sh" "$work/scripts/"
cat >"$work/bin/cmake" <<'FAKE'
#!/usr/bin/env bash
for arg in "$@"; do [ "$arg" = --build ] && exit "${FAKE_BUILD_STATUS:-7}"; done
exit 0
FAKE
cat >"$work/bin/ctest" <<'FAKE'
#!/usr/bin/env bash
echo ran >>"$(dirname "$0")/ctest-ran"
FAKE
chmod +x "$work/bin/cmake" "$work/bin/ctest"

fail() { echo "sanitize_test: $*" >&2; exit 1; }
for kinds in address thread "address thread"; do
  rm -f "$work/bin/ctest-ran"
  status=0
  # shellcheck disable=SC2086 # one or two sanitizers
  PATH="$work/bin:$PATH" bash "$work/scripts/sanitize.sh" $kinds >"$work/out" 2>&1 || status=$?
  [ "$status" -eq 7 ] || fail "$kinds: status $status, not the build's 7: $(cat "$work/out")"
  [ ! -e "$work/bin/ctest-ran" ] || fail "$kinds: tests ran after a failed build"
  # shellcheck disable=SC2086 # each sanitizer named is still tried
  for kind in $kinds; do
    grep -q "^== $kind: build failed (status 7)" "$work/out" || fail "$kinds: no word of $kind's failed build: $(cat "$work/out")"
  done
done
# A build that succeeds goes on to the tests.
rm -f "$work/bin/ctest-ran"
FAKE_BUILD_STATUS=0 PATH="$work/bin:$PATH" bash "$work/scripts/sanitize.sh" address >"$work/out" 2>&1 ||
  fail "a good build: $(cat "$work/out")"
[ -e "$work/bin/ctest-ran" ] || fail "a good build: its tests did not run"
echo "sanitize_test: a failed build stops its run"
