#!/usr/bin/env bash
# Cross-builds the library for 64-bit Windows with MinGW-w64 into build-windows/
# (or the folder given first): Lumivex.dll with its import library, the triangles
# example as triangles.exe, and the zip for Windows users,
# Lumivex-VERSION-win64.zip. Further arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir="${1:-build-windows}"
[ $# -gt 0 ] && shift
cmake -S . -B "$build_dir" --toolchain "$PWD/cmake/toolchains/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DLUMIVEX_BUILD_BENCH=OFF "$@"
cmake --build "$build_dir" -j "$(nproc)"
cd "$build_dir"
cpack -G ZIP
