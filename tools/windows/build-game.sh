#!/usr/bin/env bash
# Cross-builds the game for 64-bit Windows: its libraries once per machine
# (tools/windows/game-deps.sh), then the library, the example and the game
# into build-windows/ (or the folder given first), with both zips: the
# library's (Lumivex-VERSION-win64.zip) and the players'
# (viewer-VERSION-win64.zip). Further arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir="${1:-build-windows}"
[ $# -gt 0 ] && shift
deps="$(bash tools/windows/game-deps.sh | tail -n 1)"
# A build folder configured against another prefix would keep that prefix's
# libraries, found and cached at its first configuration.
if [ -f "$build_dir/CMakeCache.txt" ] && ! grep -q "^LUMIVEX_WINDOWS_DEPS:[A-Z]*=$deps\$" "$build_dir/CMakeCache.txt"; then
  rm "$build_dir/CMakeCache.txt"
fi
bash tools/windows/build.sh "$build_dir" -DLUMIVEX_WINDOWS_DEPS="$deps" "$@"
cmake --build "$build_dir" --target player_zip
