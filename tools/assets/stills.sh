#!/usr/bin/env bash
# Renders inspection stills of Data/ as the game places it: the demon at ticks 10, 50, 90 and 115
# (front and side) and two views of the level with the four demons at their spawn points.
# Usage: bash tools/assets/stills.sh [OUT_DIR]   (default /tmp/content-stills; run from anywhere)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:-/tmp/content-stills}
mkdir -p "$out/obj"
g++ -std=c++17 -O1 -I"$root/tests/content" -I"$root/viewer" -o "$out/posedump" "$here/posedump.cpp" \
    "$root/tests/content/ContentFiles.cpp" "$root/tests/content/SceneGeometry.cpp" \
    "$root/tests/content/DemonPose.cpp" "$root/viewer/Engine/Math/Matrix4.cpp" "$root/viewer/Engine/Math/Quaternion.cpp" -lassimp
ticks=(10 50 90 115)
(cd "$root" && "$out/posedump" "$out/obj" "${ticks[@]}")
blender -b --factory-startup --python-exit-code 1 --python "$here/stills.py" -- "$out/obj" "$out" "${ticks[@]}" \
    2>&1 | grep -E 'Error|Traceback' || true
montage_args=()
for t in "${ticks[@]}"; do montage_args+=("$out/demon_${t}_front.png" "$out/demon_${t}_side.png"); done
montage -label '%t' "${montage_args[@]}" -tile 4x2 -geometry 320x267+2+2 "$out/demon_sheet.png"
echo "stills in $out"
