#pragma once

// TriangleTransform: the device record of one triangle for the trace kernels'
// unit-triangle test (Lumivex/Kernels/Triangles.cl, IntersectTriangleRecord). W = M^-1, where M
// has the columns e0 = p0 - p2, e1 = p1 - p2, n = e0 × e1 and the translation
// p2: M maps the unit triangle (1,0,0), (0,1,0), (0,0,0) onto p0, p1, p2 and z
// onto n. Only rows 0 to 2 of W are needed; row 2 comes first, its last element
// negated, so the kernel computes t = (row2.w - row2·o) / (row2·d).

#include "Lumivex/Math/Float4.h"
#include "Lumivex/Scene/TriangleRecord.h"

#include <cstddef>
#include <cstdint>

namespace LumivexCore
{
    struct alignas(16) TriangleTransform
    {
        float4 row2; // (W[2][0], W[2][1], W[2][2], -W[2][3])
        float4 row0; // W[0]
        float4 row1; // W[1]
    };
    static_assert(sizeof(TriangleTransform) == 48, "TriangleTransform is 48 bytes on the device");
    static_assert(offsetof(TriangleTransform, row2) == 0 && offsetof(TriangleTransform, row0) == 16 &&
                      offsetof(TriangleTransform, row1) == 32,
                  "TriangleTransform rows are mirrored in Lumivex/Kernels/Records.cl");

    // No check for degenerate triangles: a singular M yields non-finite rows.
    TriangleTransform ComputeTriangleTransform(const float4& p0, const float4& p1, const float4& p2);

    // One record per triangle, in order.
    void ComputeTriangleTransforms(const TriangleRecord* triangles, size_t count, TriangleTransform* out);
    // The records of the triangles numbered numbers[0 .. count), triangle t
    // at triangles[t - firstTriangle], into out[0 .. count): the same bits.
    void ComputeTriangleTransforms(const TriangleRecord* triangles, const int32_t* numbers, int64_t firstTriangle,
                                   size_t count, TriangleTransform* out);
}
