#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite.
# Window tests need an X display: without one, the suites run under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
# The windows suite also cross-builds with MinGW-w64 and runs the result under Wine;
# oclgrind is the OpenCL simulator the simulator suite runs the kernels under.
bash tools/install-deps.sh g++-mingw-w64-x86-64 wine64 oclgrind
bash tools/build.sh
cd build
ctest_cmd=(ctest --output-on-failure -j "$(nproc)" --timeout 900)
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1280x1024x24" "${ctest_cmd[@]}"
else
  "${ctest_cmd[@]}"
fi
