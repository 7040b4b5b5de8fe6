#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 under ASan and UBSan into
# build-fuzz/ and runs each for the given number of seconds (default 60),
# at low priority. Usage:
#   bash tools/fuzz/run.sh [seconds] [target ...]
# Targets: config texture model scene (all by default). Each run starts from
# the corpus kept in the repository (tools/fuzz/corpus/<target>, which the
# test suite's smoke run replays) and the fixtures in tests/ and the shipped
# configuration files; new inputs gather in build-fuzz/corpus/<target>. After
# the run the kept corpus is minimised with -merge=1 over both, so it keeps
# what the run learned in as few inputs as cover the same code: commit the
# change of tools/fuzz/corpus/ to keep it. Crashing inputs land in
# build-fuzz/artifacts/<target>/. Exits non-zero when a target saved a new one.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(config texture model scene)

build=$root/build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMIVEX_SANITIZE=ON -DLUMIVEX_FUZZ=ON -DLUMIVEX_BUILD_TESTS=OFF -DLUMIVEX_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
nice -n 15 cmake --build "$build" -j 2 --target runtime $(printf 'fuzz_%s ' "${targets[@]}")

seed() { # target, files...
  local dir=$build/corpus/$1
  shift
  mkdir -p "$dir"
  for f in "$@"; do
    [ -f "$f" ] && cp -n "$f" "$dir/$(basename "$(dirname "$f")")_$(basename "$f")"
  done
  return 0
}
# The loaders pick the decoder by extension: the fuzz input's first byte
# chooses it, so seeds get that byte in front.
seed_with_kind() { # target, kind byte (octal), files...
  local dir=$build/corpus/$1 kind=$2
  shift 2
  mkdir -p "$dir"
  for f in "$@"; do
    local out=$dir/seed_$(basename "$f")
    [ -f "$out" ] || { printf "\\$kind" > "$out"; cat "$f" >> "$out"; }
  done
}
seed config "$root"/*.conf
seed_with_kind model 004 tests/import/fixtures/*.fbx # .fbx, pre-transformed
seed_with_kind texture 000 tests/import/fixtures/*.png tests/import/fixtures/textures/*.png
seed_with_kind texture 001 tests/import/fixtures/*.tga
mkdir -p "$build/corpus/scene"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$root/tools/sanitizers/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for t in "${targets[@]}"; do
  mkdir -p "$build/artifacts/$t"
  echo "== fuzz_$t for ${seconds}s"
  # Run from the build directory: the scene target reads the shipped .conf files there.
  # One worker process in fork mode: a crash inside Assimp or DevIL themselves
  # is saved as an artifact and the run goes on instead of ending there.
  # Slow units are kept for a look but are no findings.
  findings() { ls "$build/artifacts/$t" | grep -cv "^slow-unit-" || true; }
  before=$(findings)
  kept=$root/tools/fuzz/corpus/$t
  (cd "$build" && nice -n 15 "./tools/fuzz/fuzz_$t" "corpus/$t" "$kept" -max_total_time="$seconds" -timeout=60 \
      -rss_limit_mb=4096 -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="artifacts/$t/" \
      -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1) \
    >"$build/fuzz_$t.log" 2>&1 || true
  grep -E "^#[0-9]+: cov|^INFO: fuzzed for|SUMMARY|ERROR: |runtime error|ai_assert" "$build/fuzz_$t.log" | tail -n 12 || true
  found=$(( $(findings) - before ))
  [ "$found" -eq 0 ] || { status=1; echo "fuzz_$t saved $found new input(s) in $build/artifacts/$t/: see $build/fuzz_$t.log"; }
  echo "corpus: $(ls "$build/corpus/$t" | wc -l) inputs"
  # Minimise into a fresh directory, then replace the kept corpus with it.
  merged=$build/merged/$t
  rm -rf "$merged" && mkdir -p "$merged"
  if (cd "$build" && nice -n 15 "./tools/fuzz/fuzz_$t" -merge=1 -timeout=60 -rss_limit_mb=4096 -close_fd_mask=1 \
        "$merged" "$kept" "corpus/$t") >"$build/merge_$t.log" 2>&1 && [ -n "$(ls "$merged")" ]; then
    rm -f "$kept"/* && cp "$merged"/* "$kept"/
    echo "kept corpus: $(ls "$kept" | wc -l) inputs, $(du -sk "$kept" | cut -f1) KiB (tools/fuzz/corpus/$t)"
  else
    echo "merge of fuzz_$t failed, kept corpus unchanged: see $build/merge_$t.log"
  fi
done
exit $status
