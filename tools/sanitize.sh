#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/ (a separate run-time directory) and runs every ctest suite
# there, under Xvfb when there is no display. Any sanitizer report fails the
# test it happens in. Leaks inside the OpenCL driver (PoCL) and the libraries
# it loads are suppressed by tools/sanitizers/lsan.supp; nothing of ours is.
# Too slow for .ci/run: see the README for its duration.
#   bash tools/sanitize.sh [ctest arguments, e.g. -L lumivex]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-sanitize
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIVEX_SANITIZE=ON -DLUMIVEX_BUILD_BENCH=OFF >/dev/null
nice -n 10 cmake --build "$build" -j "$(nproc)"

# intercept_tls_get_addr=0: with it, the leak checker itself crashes at the
# end of some processes that ran kernels ("Tracer caught signal 11" on a
# garbage dynamic-TLS entry of the main thread); without it, dynamic TLS is
# still scanned, as memory the dynamic linker allocated.
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:intercept_tls_get_addr=0
export LSAN_OPTIONS=suppressions=$root/tools/sanitizers/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Mesa's OpenGL driver stays loaded in our programs (see
# tools/sanitizers/KeepLibrariesLoaded.cpp): unloaded at exit, the blocks it
# still points to would be reported as leaks from unnamed frames.
LUMIVEX_KEEP_LOADED=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1 || true)
export LUMIVEX_KEEP_LOADED
cd "$build"
ctest_cmd=(ctest --output-on-failure -j "$(nproc)" --timeout 1800 "$@")
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1280x1024x24" "${ctest_cmd[@]}"
else
  "${ctest_cmd[@]}"
fi
