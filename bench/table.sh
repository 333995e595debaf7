#!/usr/bin/env bash
# Prints the rows bench/run.sh gathered (figure, reference, unit, samples, reference samples, aim;
# tab-separated, samples comma-separated) as a table with min/median/max and the ratio of medians.
set -euo pipefail
awk -F'\t' '
function stats(list, out,   n, v, i, j, t) {
  n = split(list, v, ",")
  if (n == 0 || list == "") { out["n"] = 0; return }
  for (i = 1; i <= n; i++) v[i] += 0
  for (i = 2; i <= n; i++) { t = v[i]; for (j = i - 1; j >= 1 && v[j] > t; j--) v[j + 1] = v[j]; v[j + 1] = t }
  out["n"] = n; out["min"] = v[1]; out["max"] = v[n]
  out["med"] = (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
function num(v) { return v >= 100 ? sprintf("%.0f", v) : v >= 10 ? sprintf("%.1f", v) : sprintf("%.3g", v) }
function show(s) {
  if (s["n"] == 0) return "-"
  if (s["n"] == 1) return num(s["med"])
  return num(s["min"]) " / " num(s["med"]) " / " num(s["max"])
}
BEGIN {
  printf "| figure | unit | ours min / median / max | reference | reference min / median / max | ratio | aim |\n"
  printf "|---|---|---|---|---|---|---|\n"
}
{
  delete a; delete b
  stats($4, a); stats($5, b)
  ratio = (a["n"] > 0 && b["n"] > 0 && b["med"] > 0) ? sprintf("%.2fx", a["med"] / b["med"]) : "-"
  printf "| %s | %s | %s | %s | %s | %s | %s |\n", $1, $3, show(a), $2, show(b), ratio, $6
}' "$1"
