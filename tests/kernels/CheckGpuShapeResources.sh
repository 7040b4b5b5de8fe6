#!/usr/bin/env bash
# The kernels' GPU shape keeps its registers and private memory as a GPU
# needs them (tools/kernel-resources/): on gfx1030, every trace kernel within
# 128 VGPRs (8 waves) and every query kernel within 96 (10 waves), with no
# scratch beyond clang's call reserve, which only a kernel that still calls
# something has. An array or a call slipped into a part both shapes
# share would put the GPU shape back into scratch memory.
# Usage: CheckGpuShapeResources.sh REPOSITORY
set -euo pipefail
table=$(bash "$1/tools/kernel-resources/kernel-resources.sh" "$1/Lumivex")
echo "$table"
echo "$table" | awk -F'|' '
  $3 ~ /GPU/ {
    kernel = $2; gsub(/ /, "", kernel)
    split($4, rdna, "/"); vgprs = rdna[1] + 0; scratch = rdna[2] + 0; calls = $7 + 0
    allowed = calls > 0 ? 16384 : 0
    most = kernel ~ /^Query/ ? 96 : 128
    if (vgprs > most) { print "FAILED: " kernel " holds " vgprs " VGPRs on gfx1030, more than " most; bad = 1 }
    if (scratch > allowed) { print "FAILED: " kernel " uses " scratch " scratch bytes on gfx1030, more than " allowed; bad = 1 }
    checked++ }
  END { if (checked < 8) { print "FAILED: only " checked + 0 " GPU-shape kernels in the table"; bad = 1 }
        exit bad }'
