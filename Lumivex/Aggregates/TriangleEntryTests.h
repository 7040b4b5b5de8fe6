#pragma once

// TriangleEntryTest: what the BVH kernel's leaf test reads of one index entry
// (Lumivex/Renderer.cl, IntersectEntryTests): the triangle's plane row (row2
// of its TriangleTransform) and its TriangleCorners, one cache line, stored in
// entry order after the corners of the Bounding aggregate's triangle buffer.
// A leaf's triangles then lie side by side in memory instead of wherever the
// scene's triangle numbers put them: the traversal stalled on those reads.
// The values are the same bits as the per-triangle records.

#include "Lumivex/Math/Float4.h"
#include "Lumivex/Scene/TriangleRecord.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace LumivexCore
{
    struct alignas(16) TriangleEntryTest
    {
        float4 plane;      // TriangleTransform::row2
        float4 corners[3]; // TriangleCorners::corners
    };
    static_assert(sizeof(TriangleEntryTest) == 64, "TriangleEntryTest is one 64-byte device record");
    static_assert(offsetof(TriangleEntryTest, plane) == 0 && offsetof(TriangleEntryTest, corners) == 16,
                  "TriangleEntryTest fields are read by index in Renderer.cl");

    // One record per entry of indices[0 .. count), each naming a triangle of triangles.
    std::vector<TriangleEntryTest> ComputeTriangleEntryTests(const TriangleRecord* triangles,
                                                             const int32_t* indices, size_t count);
}
