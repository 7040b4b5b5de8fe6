#!/usr/bin/env bash
# Runs bench/compare-builds.sh with this build on both sides, two rounds of the
# game level and the bunny (when the shared scenes are there: both of its
# views, the queries and the shadow rays), and checks the table: every figure
# with a value for both builds, a gain, Embree's figures where the benchmark
# gives them and the share of the rays that hit. Then an older benchmark's
# lines, without the hit columns, against this one: each figure must still be
# read from its own column. A change of the benchmark's printed lines that the
# script no longer reads fails here instead of leaving rows out of a
# comparison.
set -euo pipefail
script=$1 build=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $1" >&2; exit 1; }
row() { grep -F "| $2 |" <<<"$1" || fail "no row \"$2\""; }
escaped() { sed 's/[()]/\\&/g' <<<"$1"; }
number='[0-9]+\.[0-9]+ \([0-9.]+-[0-9.]+\)'

table=$(COMPARE_OUT="$scratch/same" bash "$script" "$build" "$build" 2 -- --scene bunny --no-refresh --frames 2 \
  --builds 1 2>/dev/null)
echo "$table"
for figure in "game, textured (ms)" "game, random direction per pixel (ms)" "game, Refresh with the demons re-sent (ms)"; do
  row "$table" "$figure" | grep -Eq "^\| $(escaped "$figure") \| $number \| $number \| [0-9.]+x \|" ||
    fail "\"$figure\" lacks a value or the gain"
done
row "$table" "game, textured (ms)" | grep -Eq "\| $number \| [0-9.]+ \| [0-9.]+ \| - \|$" ||
  fail "the textured trace lacks Embree's figures"
grep -q "^Medians of 2 runs each" <<<"$table" || fail "no heading"

if grep -q "^== bunny: skipped" "$scratch/same/after-1.txt"; then
  echo "the bunny is missing: its rows are not checked"
else
  for figure in "bunny, BVH SAH" "bunny, KD-tree" "bunny, query closest hit" "bunny, query occlusion" \
    "bunny, shadow rays" "bunny (close), BVH HLBVH" "bunny (close), MultiLevel" \
    "bunny (close), query occlusion" "bunny (close), shadow rays"; do
    row "$table" "$figure" |
      grep -Eq "^\| $(escaped "$figure") \| $number \| $number \| [0-9.]+x \| $number \| [0-9.]+ \| [0-9.]+ \| [0-9.]+% \|$" ||
      fail "\"$figure\" lacks a value, the gain, Embree's figures or the share of hits"
  done
fi

# An older benchmark: its rows end with the figures
older="$scratch/older"
mkdir -p "$older/bench/lumivex-bench"
cat >"$older/bench/lumivex-bench/lumivex-bench" <<'BENCH'
#!/usr/bin/env bash
cat <<'OUTPUT'
== bunny: 69451 triangles, 640 x 480 rays, 2 frames after warm-up (median)
BVH SAH                     23.2      3.00     32.83     42575     27.64      0.00    0.00      0.00    0.00      3.31
closest hit                 5.53      0.00    0.00      0.00    0.00
OUTPUT
BENCH
chmod +x "$older/bench/lumivex-bench/lumivex-bench"
table=$(COMPARE_OUT="$scratch/older-runs" bash "$script" "$older" "$build" 1 -- --game-only --no-queries --frames 1 \
  2>/dev/null)
row "$table" "bunny, BVH SAH" | grep -Eq "^\| bunny, BVH SAH \| 27\.6 \(28-28\) \| - \|" ||
  fail "an older benchmark's trace row is misread"
row "$table" "bunny, query closest hit" | grep -Eq "^\| bunny, query closest hit \| 5\.5 \(6-6\) \| - \|" ||
  fail "an older benchmark's query row is misread"
echo PASS
