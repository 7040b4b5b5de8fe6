#!/usr/bin/env bash
# What a GPU would give every trace and query kernel, in both of the kernels'
# shapes (Lumivex/Context/KernelShape.h), as far as a compiler can tell
# without a GPU: compiles Lumivex/Renderer.cl with clang-14 for AMD's Vega
# (gfx900) and RDNA2 (gfx1030) and for NVIDIA's PTX, with the library's build
# options, and prints one Markdown table:
#   AMD: VGPRs / scratch bytes per work-item / waves per SIMD, from the
#        "; NumVgprs", "; ScratchSize" and "; Occupancy" lines of clang's
#        assembly (gfx1030 in wave32, its default);
#   PTX: the kernel's local (private) frame in bytes; its registers are only
#        known to NVIDIA's own assembler, which Debian lacks.
# Builtins (select, fabs, rsqrt, ...) come from libclc's bitcode, linked in
# as a driver links its own library, so they are inlined rather than counted
# as calls; "calls" is what a kernel still calls (get_image_dim, which libclc
# lacks for these targets). A kernel that calls anything gets clang's 16 KiB
# call-stack reserve in its scratch figure. With --no-library the builtins
# stay calls (clang's -nogpulib alone), each spilling registers around it.
# Usage: tools/kernel-resources/kernel-resources.sh [--no-library] [KERNEL_DIR] [CLANG]
#   KERNEL_DIR  the folder of Renderer.cl (default: the repository's Lumivex/)
set -euo pipefail
library=1
if [ "${1:-}" = --no-library ]; then library=0; shift; fi
if [ "${1:-}" = --help ]; then sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0; fi
kernels=${1:-$(cd "$(dirname "$0")/../.." && pwd)/Lumivex}
clang=${2:-clang-14}
command -v "$clang" >/dev/null || { echo "kernel-resources: $clang is missing (tools/install-deps.sh installs it)" >&2; exit 2; }
[ -f "$kernels/Renderer.cl" ] || { echo "kernel-resources: no Renderer.cl in \"$kernels\"" >&2; exit 2; }
clc=/usr/lib/clc
if [ $library = 1 ] && [ ! -f $clc/amdgcn--amdhsa.bc ]; then
  echo "kernel-resources: libclc's bitcode is missing ($clc; tools/install-deps.sh installs libclc-14), or pass --no-library" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

options=(-x cl -cl-std=CL1.2 -Xclang -finclude-default-header -nogpulib -O2 -Wno-linker-warnings
         -cl-mad-enable -cl-unsafe-math-optimizations -cl-finite-math-only -cl-fast-relaxed-math)
builtins() { [ $library = 1 ] && echo "-Xclang -mlink-builtin-bitcode -Xclang $clc/$1"; true; }

# compile SHAPE TARGET OUTPUT: the assembly of Renderer.cl
compile() {
  local define="" library_file
  local -a target
  [ "$1" = gpu ] && define=-DLUMIVEX_GPU_SHAPE=1
  case $2 in
    nvptx) target=(-target nvptx64-nvidia-nvcl); library_file=nvptx64--nvidiacl.bc ;;
    *) target=(-target amdgcn-amd-amdhsa -mcpu="$2"); library_file=amdgcn--amdhsa.bc ;;
  esac
  # shellcheck disable=SC2046,SC2086
  (cd "$kernels" && "$clang" "${options[@]}" $define "${target[@]}" $(builtins $library_file) -S -o "$3" Renderer.cl)
}

# AMD: "kernel vgprs/scratch/waves calls" per kernel; calls counted in its body.
amd_figures() {
  awk '/^\t\.amdhsa_kernel /{ kernel = $2 }
       /^[A-Za-z_][A-Za-z0-9_]*:/ { body = $1; sub(/:.*/, "", body); calls[body] = 0 }
       /s_swappc_b64/ { calls[body]++ }
       /; Kernel info:/ { info = 1 }
       info && /; NumVgprs:/ { vgprs = $3 }
       info && /; ScratchSize:/ { scratch = $3 }
       info && /; Occupancy:/ { print kernel, vgprs "/" scratch "/" $3, calls[kernel] + 0; info = 0 }' "$1"
}

# PTX: "kernel localBytes calls" per entry.
ptx_figures() {
  awk 'function flush() { if (entry != "") print entry, depot, calls; entry = "" }
       /^\.visible \.entry|^\.entry/ { flush(); entry = $0; sub(/.*\.entry[ \t]+/, "", entry); sub(/\(.*/, "", entry)
                                       depot = 0; calls = 0; next }
       /^\.visible \.func|^\.func/ { flush() }
       entry != "" && /__local_depot[0-9]+\[/ { match($0, /\[[0-9]+\]/); depot = substr($0, RSTART + 1, RLENGTH - 2) }
       entry != "" && /^[ \t]*call/ { calls++ }
       END { flush() }' "$1"
}

for shape in cpu gpu; do
  for target in gfx1030 gfx900; do
    compile $shape $target "$work/$shape-$target.s"
    amd_figures "$work/$shape-$target.s" >"$work/$shape-$target.txt"
  done
  compile $shape nvptx "$work/$shape-nvptx.ptx"
  ptx_figures "$work/$shape-nvptx.ptx" >"$work/$shape-nvptx.txt"
done

echo "| kernel | shape | gfx1030: VGPRs / scratch bytes / waves | gfx900: VGPRs / scratch bytes / waves | PTX: local bytes | calls |"
echo "|---|---|---|---|---|---|"
for kernel in $(awk '{ print $1 }' "$work/cpu-gfx1030.txt"); do
  case $kernel in Trace* | Query*) ;; *) continue ;; esac
  for shape in cpu gpu; do
    rdna=$(awk -v k="$kernel" '$1 == k { print $2 }' "$work/$shape-gfx1030.txt")
    vega=$(awk -v k="$kernel" '$1 == k { print $2 }' "$work/$shape-gfx900.txt")
    calls=$(awk -v k="$kernel" '$1 == k { print $3 }' "$work/$shape-gfx1030.txt")
    ptx=$(awk -v k="$kernel" '$1 == k { print $2 }' "$work/$shape-nvptx.txt")
    echo "| $kernel | ${shape^^} | ${rdna//\// \/ } | ${vega//\// \/ } | ${ptx:--} | ${calls:-0} |"
  done
done
