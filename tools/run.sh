#!/usr/bin/env bash
# Installs what is missing, builds, and plays the game.
# With a display: the viewer starts in its window (extra arguments go to it,
# see `build/viewer/Game/viewer --help`). Without one: a scripted session is
# played under Xvfb through the real window and input path, and the
# screenshots, the window title's statistics and the --profile split are printed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
if [ -n "${DISPLAY:-}" ]; then
  cd build
  exec ./viewer/Game/viewer "$@"
fi
echo "No display: playing a scripted session under Xvfb."
xvfb-run -a -s "-screen 0 1024x768x24" bash tools/play/scripted-session.sh build build/play-session "${PLAY_SECONDS:-20}"
