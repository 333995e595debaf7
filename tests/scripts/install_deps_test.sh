#!/usr/bin/env bash
# scripts/install-deps.sh keeps a Node.js only when it is at least the version web/package.json
# names and npm is there, installs Debian's nodejs and npm otherwise, says which in one line, and
# fails when an old Node.js still comes first on PATH. Runs the script on a copy, with stand-ins
# for node, npm, dpkg-query, apt-get and sudo on a PATH of their own.
# Usage: install_deps_test.sh <source-dir>
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/scripts" "$work/tree/web" "$work/tools"
cp "$source_dir/scripts/install-deps.sh" "$work/tree/scripts/"
cp "$source_dir/web/package.json" "$work/tree/web/"
minimum=$(sed -n 's/^ *"node": *">=\([0-9.]*\)".*/\1/p' "$source_dir/web/package.json")
for tool in bash sed sort head grep cat dirname id chmod; do ln -s "$(command -v "$tool")" "$work/tools/$tool"; done
bash_path=$(command -v bash)

failures=0
# run_case <what> <node version or "none"> <npm: yes|no> <old node first on PATH: version or "">
#          <expected status> <expected line> <expected Debian packages for Node, space-separated>
run_case() {
  local what=$1 node=$2 npm=$3 shadow=$4 want_status=$5 want_line=$6 want_node_packages=$7
  local bin="$work/bin" early="$work/early" log="$work/apt.log" out status
  rm -rf "$bin" "$early" "$log"
  mkdir -p "$bin" "$early"
  fake_node() { printf '#!%s\necho v%s\n' "$bash_path" "$2" >"$1/node"; chmod +x "$1/node"; }
  [ "$node" = none ] || fake_node "$bin" "$node"
  [ "$npm" = no ] || { printf '#!%s\necho 9.2.0\n' "$bash_path" >"$bin/npm"; chmod +x "$bin/npm"; }
  [ -z "$shadow" ] || fake_node "$early" "$shadow"
  # Every Debian package is installed but those two; apt-get "installs" Debian 12's Node.
  printf '#!%s\ncase "$3" in nodejs|npm) exit 1;; esac\necho "install ok installed"\n' "$bash_path" >"$bin/dpkg-query"
  printf '#!%s\nexec "$@"\n' "$bash_path" >"$bin/sudo"
  printf '#!%s\n[ "$1" = install ] || exit 0\necho "$*" >>"%s"\nfor p in "$@"; do\n  [ "$p" = nodejs ] && printf "#!%s\\necho v18.20.4\\n" >"%s/node" && chmod +x "%s/node"\n  [ "$p" = npm ] && printf "#!%s\\necho 9.2.0\\n" >"%s/npm" && chmod +x "%s/npm"\ndone\nexit 0\n' \
    "$bash_path" "$log" "$bash_path" "$bin" "$bin" "$bash_path" "$bin" "$bin" >"$bin/apt-get"
  chmod +x "$bin/dpkg-query" "$bin/sudo" "$bin/apt-get"
  status=0
  out=$(PATH="$early:$bin:$work/tools" "$bash_path" "$work/tree/scripts/install-deps.sh" 2>&1) || status=$?
  local got_packages=""
  [ -f "$log" ] && got_packages=$(tr ' ' '\n' <"$log" | grep -xE 'nodejs|npm' | tr '\n' ' ' | sed 's/ $//' || true)
  local line
  line=$(printf '%s\n' "$out" | grep -m1 -E '^Node\.js|^install-deps:' || true)
  if [ "$status" != "$want_status" ] || [ "$line" != "$want_line" ] || [ "$got_packages" != "$want_node_packages" ]; then
    echo "FAIL: $what: status $status, line \"$line\", Node packages \"$got_packages\"" >&2
    echo "      wanted status $want_status, line \"$want_line\", Node packages \"$want_node_packages\"" >&2
    printf '%s\n' "$out" | sed 's/^/      | /' >&2
    failures=$((failures + 1))
  fi
}

debian="installing Debian's nodejs and npm."
run_case "a newer Node is kept" 20.20.2 yes "" 0 "Node.js 20.20.2 kept (the page needs $minimum or later)." ""
run_case "the minimum itself is kept" "$minimum.0" yes "" 0 "Node.js $minimum.0 kept (the page needs $minimum or later)." ""
run_case "an older Node gives way to Debian's" 18.18.2 yes "" 0 \
  "Node.js 18.18.2 is older than the page needs ($minimum): $debian" "nodejs npm"
run_case "versions compare as numbers, not text" 18.9.0 yes "" 0 \
  "Node.js 18.9.0 is older than the page needs ($minimum): $debian" "nodejs npm"
run_case "no Node at all" none no "" 0 "Node.js not found: $debian" "nodejs npm"
run_case "a Node without npm" 20.20.2 no "" 0 "Node.js 20.20.2 has no npm: $debian" "nodejs npm"
run_case "an old Node still first on PATH fails" 18.20.4 yes 16.20.2 1 \
  "Node.js 16.20.2 is older than the page needs ($minimum): $debian" "nodejs npm"
out=$(PATH="$work/early:$work/bin:$work/tools" "$bash_path" "$work/tree/scripts/install-deps.sh" 2>&1 || true)
printf '%s\n' "$out" | grep -q "^install-deps: $work/early/node is 16.20.2" ||
  { echo "FAIL: the failure names the Node.js that shadows Debian's" >&2; failures=$((failures + 1)); }
# Debian's Node is in place now (the last case's apt-get made it): running again installs nothing.
printf '#!%s\necho "install ok installed"\n' "$bash_path" >"$work/bin/dpkg-query"
rm -f "$work/apt.log"
out=$(PATH="$work/early:$work/bin:$work/tools" "$bash_path" "$work/tree/scripts/install-deps.sh" 2>&1 || true)
printf '%s\n' "$out" | grep -qx "Node.js 16.20.2 is older than the page needs ($minimum): Debian's nodejs and npm are installed already." &&
  [ ! -f "$work/apt.log" ] ||
  { echo "FAIL: with Debian's Node installed but shadowed, nothing is installed and the line says so" >&2; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed" >&2; exit 1; }
echo "install-deps: all Node.js cases passed"
