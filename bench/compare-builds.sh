#!/usr/bin/env bash
# Compares two builds' tracing figures the way a drifting machine allows: runs
# lumivex-bench from each build directory in turns, several rounds, and prints
# one Markdown table with the median (and range) of every figure for both, the
# gain, the later build's ratio to Embree's packets from the same runs, and the
# share of the figure's rays that hit (the later build's).
# The earlier build runs without Embree (its benchmark may predate the fair
# thread count); Embree's figures come from the later build's runs.
#
# Usage: bench/compare-builds.sh BEFORE_BUILD AFTER_BUILD [ROUNDS] [-- lumivex-bench options]
#   BEFORE_BUILD, AFTER_BUILD  build directories holding bench/lumivex-bench/lumivex-bench
#   ROUNDS                     turns of each build (default 3)
# Options after -- go to both runs, for example:
#   -- --scenes "$PWD/../shared/scenes" --scene arena --frames 40
# (each run starts in its build directory: give --scenes as an absolute path).
# For two cores of a larger machine, run the whole script under
# POCL_MAX_PTHREAD_COUNT=2 taskset -c 0,1. The raw outputs stay in $COMPARE_OUT
# (default: a new temporary folder, named at the end).
set -euo pipefail

usage() { sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; }
if [ $# -lt 2 ] || [ "$1" = --help ]; then
  usage
  [ "${1:-}" = --help ] && exit 0 || exit 2
fi
before=$1 after=$2
shift 2
rounds=3
if [ $# -gt 0 ] && [ "$1" != -- ]; then rounds=$1; shift; fi
[ $# -gt 0 ] && [ "$1" = -- ] && shift
case $rounds in '' | *[!0-9]* | 0) echo "compare-builds: ROUNDS must be a positive whole number, not \"$rounds\"" >&2; exit 2 ;; esac
for build in "$before" "$after"; do
  [ -x "$build/bench/lumivex-bench/lumivex-bench" ] ||
    { echo "compare-builds: no bench/lumivex-bench/lumivex-bench in \"$build\"; build it first" >&2; exit 2; }
done
out=${COMPARE_OUT:-$(mktemp -d)}
mkdir -p "$out"

for round in $(seq "$rounds"); do
  for side in before after; do
    if [ $side = before ]; then build=$before; extra=(--no-embree); else build=$after; extra=(); fi
    echo "compare-builds: round $round of $rounds, $side ($build)" >&2
    (cd "$build" && ./bench/lumivex-bench/lumivex-bench "$@" "${extra[@]}") >"$out/$side-$round.txt" 2>&1 ||
      { echo "compare-builds: the $side run failed; its output: $out/$side-$round.txt" >&2; exit 1; }
  done
done

# One line per figure and run: side, key, value, Embree1, Embree16, the
# value's ratio to Embree16 as the benchmark printed it, and the share of its
# rays that hit ("-" where the benchmark gives none). Rates in MRays/s; "(ms)"
# figures in milliseconds, Embree's still in MRays/s. A scene's views are told
# apart by their section's title ("bunny", "bunny (close)"). Rows that end in
# the two hit columns ("33.0%" or "-") have them after the figures; an older
# benchmark's rows end with the figures.
extract() {
  awk -v side="$1" '
    function embree(   i) { e1 = 0; e16 = 0; r16 = 0
      for (i = 1; i <= NF; ++i) {
        if ($i == "Embree1") e1 = $(i+1)
        if ($i == "Embree16") { e16 = $(i+1); r16 = $(i+3); sub(/\)$/, "", r16) } } }
    function timed(key,   i) { embree()
      for (i = 1; i <= NF; ++i) if ($(i+1) == "ms") { print side "\t" key "\t" $i "\t" e1 "\t" e16 "\t" r16 "\t-"; return } }
    function hitColumns() { return ($NF ~ /%$/ || $NF == "-") ? 2 : 0 }
    function hits(h,   cell) { if (!h) return "-"; cell = $(NF-1); sub(/%$/, "", cell); return cell }
    /^== / { scene = substr($0, 4); sub(/:.*/, "", scene); if ($2 == "MultiLevel") scene = "refresh" }
    /^(BVH [A-Z_]+|KD-tree|MultiLevel \(1 inst\.\)) / {
      name = ($1 == "BVH") ? $1 " " $2 : $1; h = hitColumns()
      print side "\t" scene ", " name "\t" $(NF-5-h) "\t" $(NF-4-h) "\t" $(NF-2-h) "\t" $(NF-1-h) "\t" hits(h) }
    /^(closest hit|occlusion|shadow rays) / {
      name = ($1 == "closest") ? "query closest hit" : ($1 == "occlusion") ? "query occlusion" : "shadow rays"
      h = hitColumns()
      print side "\t" scene ", " name "\t" $(NF-4-h) "\t" $(NF-3-h) "\t" $(NF-1-h) "\t" $(NF-h) "\t" hits(h) }
    /^GeneratePrimary \+ Render, textured/ { timed("game, textured (ms)") }
    /^GeneratePrimary \+ Render, lit/ { timed("game, lit (ms)") }
    /^Render, random direction per pixel/ { timed("game, random direction per pixel (ms)") }
    /^path tracer frame/ { timed(scene ", path tracer frame (ms)") }
    /^Refresh \(demons re-sent\)/ { print side "\tgame, Refresh with the demons re-sent (ms)\t" $4 "\t0\t0\t0\t-" }
    /^one Refresh: median/ { print side "\trefresh, game-like one Refresh (ms)\t" $4 "\t0\t0\t0\t-" }
  ' "$2"
}
figures="$out/figures.tsv"
: >"$figures"
for round in $(seq "$rounds"); do
  extract before "$out/before-$round.txt" >>"$figures"
  extract after "$out/after-$round.txt" >>"$figures"
done
[ -s "$figures" ] || { echo "compare-builds: no figures found in the outputs in $out" >&2; exit 1; }

awk -F'\t' -v rounds="$rounds" '
  function median(list,   n, v, i, j, t) {
    n = split(list, v, " ")
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j-1] + 0 > v[j] + 0; --j) { t = v[j]; v[j] = v[j-1]; v[j-1] = t }
    lo = v[1]; hi = v[n]
    return (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  function cell(list, ms,   m) {
    if (list == "") return "-"
    m = median(list)
    return ms ? sprintf("%.2f (%.2f-%.2f)", m, lo, hi) : sprintf("%.1f (%.0f-%.0f)", m, lo, hi)
  }
  {
    if (!($2 in seen)) { seen[$2] = 1; order[++keys] = $2 }
    values[$1, $2] = values[$1, $2] " " $3
    if ($1 == "after") {
      e1[$2] = e1[$2] " " $4; e16[$2] = e16[$2] " " $5; r16[$2] = r16[$2] " " $6
      if ($7 != "-") hit[$2] = hit[$2] " " $7
    }
  }
  END {
    print "Medians of " rounds " runs each (range in brackets); rates in MRays/s, (ms) figures in milliseconds."
    print ""
    print "| figure | before | after | gain | after / Embree16 | Embree1 | Embree16 | hits |"
    print "|---|---:|---:|---:|---:|---:|---:|---:|"
    for (k = 1; k <= keys; ++k) {
      key = order[k]; ms = key ~ /\(ms\)/
      b = values["before", key]; a = values["after", key]
      gain = ""
      if (b != "" && a != "") { mb = median(b); ma = median(a); if (mb > 0 && ma > 0) gain = sprintf("%.2fx", ms ? mb / ma : ma / mb) }
      ratio = ""; m1 = ""; m16 = ""
      if (a != "" && median(e16[key]) > 0) {
        m16 = sprintf("%.1f", median(e16[key])); m1 = sprintf("%.1f", median(e1[key]))
        mr = median(r16[key]) # sets lo and hi
        ratio = sprintf("%.2f (%.2f-%.2f)", mr, lo, hi)
      }
      hits = (hit[key] != "") ? sprintf("%.1f%%", median(hit[key])) : "-"
      print "| " key " | " cell(b, ms) " | " cell(a, ms) " | " gain " | " ratio " | " m1 " | " m16 " | " hits " |"
    }
  }
' "$figures"
echo "compare-builds: raw outputs in $out" >&2
