#!/usr/bin/env bash
# Builds what the benchmark needs and prints each figure beside its reference, measured in the
# same run, alternating the two.
#   bash bench/run.sh [--pairs N] [--cpu-seconds S] [--idle-minutes M] [--skip-window]
# --pairs: figure/reference turns (default 5); --cpu-seconds: each idle CPU window (default 60);
# --idle-minutes: also measure memory after that many idle minutes (default 0: not measured).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
pairs=5
cpu_seconds=60
idle_minutes=0
window=1
while [ $# -gt 0 ]; do
  case "$1" in
    --pairs) pairs=$2; shift 2 ;;
    --cpu-seconds) cpu_seconds=$2; shift 2 ;;
    --idle-minutes) idle_minutes=$2; shift 2 ;;
    --skip-window) window=0; shift ;;
    *) echo "usage: bash bench/run.sh [--pairs N] [--cpu-seconds S] [--idle-minutes M] [--skip-window]" >&2; exit 2 ;;
  esac
done

build=${NIMBREL_BUILD_DIR:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
echo "building..." >&2
cmake --build "$build" --parallel "$(nproc)" --target nimbrel nimbrel-harness nimbrel-bench-core \
  nimbrel-bench-bare-window nimbrel-bench-paint >"$root/$build/bench-build.log" 2>&1 ||
  { tail -n 30 "$root/$build/bench-build.log" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Kept, so that `bash bench/table.sh <rows>` can print the last table again.
rows="$build/bench/last-run.tsv"
: >"$rows"

echo "command path: $pairs pairs..." >&2
"$build/bench/nimbrel-bench-core" "$build/tools/harness/nimbrel-harness" "$work/core" "$pairs" >>"$rows"

# Sizes: the program as shipped (stripped; the page is inside it) and its embedded assets.
strip -o "$work/nimbrel.stripped" "$build/src/app/nimbrel"
table="$build/web/embedded_assets.cpp"
compressed=$(grep -o '0x[0-9a-f][0-9a-f]' "$table" | wc -l)
plain=$(grep -oE '\{"/[^"]*", "[^"]*", kAsset[0-9]+, [0-9]+\}' "$table" | awk -F', ' '{sub("}","",$4); s+=$4} END {print s}')
printf 'executable, stripped, assets included\t-\tKiB\t%s\t\treported\n' "$(($(stat -c %s "$work/nimbrel.stripped") / 1024))" >>"$rows"
printf 'embedded page assets, Brotli\t-\tKiB\t%s\t\treported\n' "$((compressed / 1024))" >>"$rows"
printf 'embedded page assets, decompressed\t-\tKiB\t%s\t\treported\n' "$((plain / 1024))" >>"$rows"

if [ "$window" = 1 ]; then
  echo "window: $pairs pairs, ${cpu_seconds}s idle windows (about $((pairs * (2 * cpu_seconds + 12) * 2 / 60 + 1)) min)..." >&2
  # The session's daemons print on standard output too: the rows come through a file.
  bash scripts/headless-session.sh bash bench/window.sh "$build" "$pairs" "$cpu_seconds" "$idle_minutes" "$work/window" \
    >"$work/session.log" 2>&1 || { tail -n 20 "$work/session.log" >&2; exit 1; }
  cat "$work/window/rows.tsv" >>"$rows"
  echo "real bridge: $pairs pairs..." >&2
  bash scripts/headless-session.sh env NIMBREL_APP="$root/$build/src/app/nimbrel" node bench/bridge_bench.mjs \
    "$root/$build/bench/nimbrel-bench-core" "$root/$build/bench/nimbrel-bench-bare-window" "$work/bridge" "$pairs" >"$work/bridge.log" 2>&1 ||
    { tail -n 20 "$work/bridge.log" >&2; exit 1; }
  cat "$work/bridge/rows.tsv" >>"$rows"
fi

bash bench/table.sh "$rows"
