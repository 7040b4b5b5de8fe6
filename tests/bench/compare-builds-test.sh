#!/usr/bin/env bash
# Runs bench/compare-builds.sh with this build on both sides, two rounds of the
# game level only, and checks the table: every game figure with a value for
# both builds, a gain, and Embree's ratio where the benchmark gives one. A
# change of the benchmark's printed lines that the script no longer reads
# fails here instead of leaving rows out of a comparison.
set -euo pipefail
script=$1 build=$2
table=$(COMPARE_OUT=$(mktemp -d) bash "$script" "$build" "$build" 2 -- --game-only --no-queries --frames 2 --builds 1 2>/dev/null)
echo "$table"
fail() { echo "FAIL: $1" >&2; exit 1; }
row() { grep -F "| $1 |" <<<"$table" || fail "no row \"$1\""; }
number='[0-9]+\.[0-9]+ \([0-9.]+-[0-9.]+\)'
for figure in "game, textured (ms)" "game, random direction per pixel (ms)" "game, Refresh with the demons re-sent (ms)"; do
  pattern=$(sed 's/[()]/\\&/g' <<<"$figure")
  row "$figure" | grep -Eq "^\| $pattern \| $number \| $number \| [0-9.]+x \|" || fail "\"$figure\" lacks a value or the gain"
done
row "game, textured (ms)" | grep -Eq "\| $number \| [0-9.]+ \| [0-9.]+ \|$" || fail "the textured trace lacks Embree's figures"
grep -q "^Medians of 2 runs each" <<<"$table" || fail "no heading"
echo PASS
