#!/usr/bin/env bash
# Compiles every kernel source in strict OpenCL C 1.2 for an AMD GCN and an
# NVIDIA PTX target with clang-14, with the build options the library uses, so
# that a trick for the CPU device (a clang builtin, a vector width) can never
# break a GPU user: such code must sit behind __has_builtin or a device check.
# Usage: CheckPortableKernels.sh KERNEL_DIR [CLANG]
set -euo pipefail
kernels="$1"
clang="${2:-clang-14}"
if ! command -v "$clang" >/dev/null; then
  echo "$clang is missing (tools/install-deps.sh installs it)" >&2
  exit 1
fi

options=(-x cl -cl-std=CL1.2 -Xclang -finclude-default-header -nogpulib -Werror
         -cl-mad-enable -cl-unsafe-math-optimizations -cl-finite-math-only -cl-fast-relaxed-math)
targets=("amdgcn-amd-amdhsa -mcpu=gfx900" "nvptx64-nvidia-nvcl")

failures=0
count=0
# The trace kernels pick their lane width by the device; both widths are
# checked, and the GPU shape (one ray per work-item, which a GPU device gets),
# each with the statistics build (work counts) beside the ordinary one.
# The entry files include their parts (Kernels/) as clang finds them.
shapes=(-DPACKET_LANES=16 -DPACKET_LANES=8 -DLUMIVEX_GPU_SHAPE=1)
for source in "$kernels"/*.cl; do
  for target in "${targets[@]}"; do
    for shape in "${shapes[@]}"; do
      for variant in "" -DLUMIVEX_STATISTICS=1; do
        count=$((count + 1))
        # -S: the device assembly is enough, and PTX has no assembler in Debian
        # shellcheck disable=SC2086
        if ! "$clang" "${options[@]}" $shape $variant -target $target -S -o /dev/null "$source"; then
          echo "FAILED: $(basename "$source") for $target with $shape ${variant:+(statistics)}" >&2
          failures=$((failures + 1))
        fi
      done
    done
  done
done
if [ "$count" -eq 0 ]; then
  echo "no kernel sources in $kernels" >&2
  exit 1
fi
echo "$count compilations, $failures failed"
[ "$failures" -eq 0 ]
