#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with, and any
# package named on the command line (tools/test.sh adds what only tests use).
# Idempotent: installs only what is missing; needs root (or sudo) the first time.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake pkg-config
  # OpenCL: Khronos C++ wrapper, ICD loader, and PoCL as the CPU device
  opencl-clhpp-headers opencl-c-headers ocl-icd-opencl-dev pocl-opencl-icd
  # PNG writing for the render tools (header-only stb_image_write)
  libstb-dev
  # the game: window, audio, models, images, physics, OpenGL through Mesa
  libsfml-dev libassimp-dev libdevil-dev libbullet-dev
  # OpenAL headers: the game asks for a sound device once and plays silently without one
  libopenal-dev
  libgl-dev libglx-mesa0 libgl1-mesa-dri
  # tests and benchmarks; Embree is the tracing-speed reference of the benchmark
  libgtest-dev libgmock-dev libbenchmark-dev libembree-dev
  # window tests without a display
  xvfb xauth xdotool
  # the sound test measures what OpenAL Soft mixed into a WAV file
  sox
  # Debian packages of the library (tools/package-deb.sh): CPack finds the binaries to pass to
  # dpkg-shlibdeps (from build-essential's dpkg-dev) with file(1)
  file
  # fuzzing (tools/fuzz/run.sh): clang and its libFuzzer runtime; clang also compiles the kernel
  # sources for GPU targets in a test (PoCL only covers the CPU)
  clang-14 libclang-rt-14-dev
  # libclc's OpenCL builtins for GPU targets, which tools/kernel-resources/ links into those kernels
  libclc-14
)

# Callers add packages only they need (tools/test.sh: the windows suite's).
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "All ${#packages[@]} packages are installed."
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
