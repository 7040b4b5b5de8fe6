#pragma once

// One ray of the ray buffer as "Primary" (Lumivex/RayBuffer.cl) writes it and
// the trace kernels (Lumivex/Renderer.cl; both declare it in Lumivex/Kernels/Ray.cl) read it: 64 bytes per
// pixel index y x width + x.

#include "Lumivex/Math/Float4.h"

#include <cstddef>

namespace LumivexCore
{
    struct alignas(16) RayRecord
    {
        float4 origin;    // xyz: start point; w: near distance (hits closer are ignored)
        float4 direction; // xyz: unit direction; w: far distance (hits beyond are ignored)
        float4 dDdx;      // change of the unit direction to the next pixel in x (w = 0)
        float4 dDdy;      // and in y
    };
    static_assert(sizeof(RayRecord) == 64, "a ray is 64 bytes on the device");
    static_assert(offsetof(RayRecord, origin) == 0 && offsetof(RayRecord, direction) == 16 &&
                      offsetof(RayRecord, dDdx) == 32 && offsetof(RayRecord, dDdy) == 48,
                  "RayRecord matches Ray in Lumivex/Kernels/Ray.cl");
}
