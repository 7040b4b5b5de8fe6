#!/bin/bash
# lumivex-scale on a small field: a row for every side, none failed, and ours
# hitting the same share of camera rays and ambient-occlusion rays as Embree
# (both trace the same rays over the same triangles).
set -euo pipefail
program="$1"
output=$("$program" --triangles 20K --sides bvh,kd,multilevel-node,multilevel-tiles,embree-medium,embree-high --frames 1)
echo "$output"
rows=$(grep -cE '^\| [0-9]+ \| (bvh|kd|multilevel-node|multilevel-tiles|embree-medium|embree-high) \| [0-9]' <<<"$output" || true)
if [ "$rows" -ne 6 ]; then
    echo "expected a row of figures for each of the six sides, found $rows" >&2
    exit 1
fi
# Columns: | triangles | side | ... | hits | occluded |
shares=$(awk -F'|' '/^\| [0-9]+ \| / { print $(NF-2) $(NF-1) }' <<<"$output" | sort -u | wc -l)
if [ "$shares" -ne 1 ]; then
    echo "the sides disagree on the shares of rays that hit:" >&2
    awk -F'|' '/^\| [0-9]+ \| / { print $3, $(NF-2), $(NF-1) }' <<<"$output" >&2
    exit 1
fi
