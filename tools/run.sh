#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main program from the build
# directory. Until the game exists this is the example render, which writes a PNG.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
cd build
./tools/lumivex-render/lumivex-render "$@"
