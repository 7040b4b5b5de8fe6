#pragma once

// TriangleCorners: the device record of one triangle for the trace kernels'
// edge test (Lumivex/Kernels/Triangles.cl, IntersectTriangleRecord). The aggregate's triangle
// buffer holds every TriangleTransform first, then one TriangleCorners per
// triangle in the same order: the corners of triangle t start at float4
// 3 * (triangle count + t).
//
// A triangle's own transform puts a shared edge in a slightly different place
// than its neighbour's does, so a ray through the edge could miss both. The
// edge test instead works from the corners, which neighbours share bit for
// bit, and each triangle keeps its corners in one order common to all
// triangles (lexicographic on x, y, z): two neighbours then compute a shared
// edge from the same corners in the same order and get the same value with
// opposite signs, so every ray through the edge hits one of them. Each
// corner's w is its place in the triangle (0, 1 or 2 as a float), so that the
// kernel can still report the weights of p0 and p1.

#include "Lumivex/Math/Float4.h"
#include "Lumivex/Scene/TriangleRecord.h"

#include <cstddef>

namespace LumivexCore
{
    struct alignas(16) TriangleCorners
    {
        float4 corners[3]; // xyz: a position; w: its corner number in the triangle
    };
    static_assert(sizeof(TriangleCorners) == 48, "TriangleCorners is 48 bytes on the device");
    static_assert(offsetof(TriangleCorners, corners) == 0, "TriangleCorners are mirrored in Lumivex/Kernels/Records.cl");

    TriangleCorners ComputeTriangleCorners(const float4& p0, const float4& p1, const float4& p2);

    // One record per triangle, in order.
    void ComputeTriangleCorners(const TriangleRecord* triangles, size_t count, TriangleCorners* out);
}
