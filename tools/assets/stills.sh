#!/usr/bin/env bash
# Renders inspection stills of Data/ as the game places it: the demon at ticks 10, 50, 90 and 115
# (front and side) and two views of the level with the four demons at their spawn points.
# Usage: bash tools/assets/stills.sh [OUT_DIR]   (default /tmp/content-stills; needs a configured build/)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=$(mkdir -p "${1:-/tmp/content-stills}/obj" && cd "${1:-/tmp/content-stills}" && pwd)
cmake --build "$root/build" --target content_posedump runtime -j2 >/dev/null
ticks=(10 50 90 115)
(cd "$root/build" && ./tests/content/content_posedump "$out/obj" "${ticks[@]}")
blender -b --factory-startup --python-exit-code 1 --python "$here/stills.py" -- "$out/obj" "$out" "${ticks[@]}" \
    2>&1 | grep -E 'Error|Traceback' || true
montage_args=()
for t in "${ticks[@]}"; do montage_args+=("$out/demon_${t}_front.png" "$out/demon_${t}_side.png"); done
montage -font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf -label '%t' "${montage_args[@]}" \
    -tile 4x2 -geometry 320x267+2+2 "$out/demon_sheet.png"
echo "stills in $out"
