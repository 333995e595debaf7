#!/usr/bin/env bash
# The README's list of Debian packages is the one scripts/install-deps.sh installs: the same
# groups, each with the same packages (the first `...` of each README entry).
# Usage: readme_packages_test.sh <source-dir>
set -euo pipefail
source_dir=$1
# One line per group, "name: package package ...", packages sorted.
normalise() {
  local line
  while IFS= read -r line; do
    echo "${line%%:*}:" $(tr -s ' ' '\n' <<<"${line#*:}" | sed '/^$/d' | sort)
  done
}
script=$(bash "$source_dir/scripts/install-deps.sh" --list | normalise)
# The README's entries: from "The Debian packages it installs" to the next blank line, "- name:"
# starting each, continued on indented lines.
readme=$(awk '/^The Debian packages it installs/ { on = 1; next }
  on && /^$/ && entry != "" { print entry; exit }
  on && /^- / { if (entry != "") print entry; entry = substr($0, 3); next }
  on && /^  / && entry != "" { entry = entry " " substr($0, 3) }' "$source_dir/README.md" |
  sed -n 's/^\([^:`]*\): *`\([^`]*\)`.*/\1: \2/p' | normalise)
if [ "$script" != "$readme" ]; then
  echo "FAIL: the README's package list differs from scripts/install-deps.sh --list:" >&2
  diff <(printf '%s\n' "$readme") <(printf '%s\n' "$script") | sed 's/^/  /' >&2 || true
  exit 1
fi
echo "the README lists the packages install-deps.sh installs"
