#!/usr/bin/env bash
# The window figures, on the display and session bus bench/run.sh gives it: start-up to first
# paint, memory of the process tree, idle CPU visible and hidden; the application and the bare
# window in turns. Writes rows for bench/table.sh to <work dir>/rows.tsv.
#   window.sh <build dir> <pairs> <cpu seconds> <idle minutes> <work dir>
set -euo pipefail
build=$1 pairs=$2 cpu_seconds=$3 idle_minutes=$4 work=$5
mkdir -p "$work"
ticks=$(getconf CLK_TCK)

# The process and every descendant (the web engine's processes run under bwrap).
tree() {
  ps -e -o pid=,ppid= | awk -v root="$1" '
    { parent[$1] = $2; pids[NR] = $1 }
    END {
      keep[root] = 1; print root
      do { added = 0
        for (i in pids) { p = pids[i]; if (!(p in keep) && (parent[p] in keep)) { keep[p] = 1; print p; added = 1 } }
      } while (added)
    }'
}

pss_mib() {
  local total=0 kb
  for p in $(tree "$1"); do
    kb=$(awk '/^Pss:/ {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null || true)
    total=$((total + ${kb:-0}))
  done
  awk -v kb="$total" 'BEGIN {printf "%.1f", kb / 1024}'
}

cpu_ticks() {
  local total=0 t
  for p in $(tree "$1"); do
    t=$(sed 's/^.*) //' "/proc/$p/stat" 2>/dev/null | awk '{print $12 + $13}' || true)
    total=$((total + ${t:-0}))
  done
  echo "$total"
}

# Percent of one core the tree used over the next `cpu_seconds`.
cpu_percent() {
  local before after
  before=$(cpu_ticks "$1")
  sleep "$cpu_seconds"
  after=$(cpu_ticks "$1")
  awk -v d="$((after - before))" -v s="$cpu_seconds" -v hz="$ticks" 'BEGIN {printf "%.3f", 100 * d / hz / s}'
}

stop_tree() {
  local pids
  pids=$(tree "$1")
  kill -TERM "$1" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  for p in $pids; do kill -KILL "$p" 2>/dev/null || true; done
  wait "$1" 2>/dev/null || true
}

declare -A startup pss pss_idle cpu_visible cpu_hidden
append() { eval "$1[$2]=\"\${$1[$2]:+\${$1[$2]},}$3\""; }

measure() {
  local which=$1 run=$2 title line ms pid window_id
  local home="$work/$which-$run"
  mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
  local cmd
  if [ "$which" = ours ]; then
    title=Nimbrel
    cmd=("$build/src/app/nimbrel")
  else
    title="Bare window"
    cmd=("$build/bench/nimbrel-bench-bare-window" "$home/bare")
  fi
  line=$(HOME="$home" XDG_RUNTIME_DIR="$home/runtime" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_CACHE_HOME="$home/cache" "$build/bench/nimbrel-bench-paint" "$title" 60 "${cmd[@]}" 2>>"$work/log") || true
  ms=${line% *}
  pid=${line#* }
  append startup "$which" "$ms"
  sleep 10
  append pss "$which" "$(pss_mib "$pid")"
  append cpu_visible "$which" "$(cpu_percent "$pid")"
  if [ "$idle_minutes" != 0 ]; then
    sleep $((idle_minutes * 60 - 10 - cpu_seconds > 0 ? idle_minutes * 60 - 10 - cpu_seconds : 0))
    append pss_idle "$which" "$(pss_mib "$pid")"
  fi
  window_id=$(xdotool search --onlyvisible --name "^$title\$" | head -n 1)
  [ -n "$window_id" ] && xdotool windowunmap "$window_id"
  sleep 1
  append cpu_hidden "$which" "$(cpu_percent "$pid")"
  stop_tree "$pid"
}

for run in $(seq "$pairs"); do
  measure ours "$run" >>"$work/log" 2>&1
  measure bare "$run" >>"$work/log" 2>&1
done

exec >"$work/rows.tsv"
bare="bare GTK 3 + WebKitGTK 4.1 window"
printf 'start-up: spawn to first paint\t%s\tms\t%s\t%s\t<= 1.15x\n' "$bare" "${startup[ours]}" "${startup[bare]}"
printf 'PSS of all processes, 10 s after paint\t%s\tMiB\t%s\t%s\t<= 1.10x\n' "$bare" "${pss[ours]}" "${pss[bare]}"
if [ "$idle_minutes" != 0 ]; then
  printf 'PSS of all processes after %s idle minutes\t%s\tMiB\t%s\t%s\t<= 1.10x, no growth\n' "$idle_minutes" "$bare" \
    "${pss_idle[ours]}" "${pss_idle[bare]}"
fi
printf 'CPU over %s s idle, visible\t%s\t%% core\t%s\t%s\t<= 0.5 %%\n' "$cpu_seconds" "$bare" "${cpu_visible[ours]}" "${cpu_visible[bare]}"
printf 'CPU over %s s idle, hidden\t%s\t%% core\t%s\t%s\t~ 0\n' "$cpu_seconds" "$bare" "${cpu_hidden[ours]}" "${cpu_hidden[bare]}"
