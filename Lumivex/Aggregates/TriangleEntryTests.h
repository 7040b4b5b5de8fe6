#pragma once

// TriangleEntryTest: what the BVH kernels' leaf test reads of one index entry
// (Lumivex/Kernels/Triangles.cl, IntersectLeafEntries): the triangle's plane row (row2
// of its TriangleTransform) and its TriangleCorners, one cache line, stored
// in entry order among the aggregate's derived records (DerivedRecords.h). A
// leaf's triangles then lie side by side in memory instead of wherever the
// scene's triangle numbers put them: the traversal stalled on those reads.
// The values are the same bits as the per-triangle records.

#include "Lumivex/Aggregates/TriangleCorners.h"
#include "Lumivex/Aggregates/TriangleTransform.h"
#include "Lumivex/Math/Float4.h"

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
                  "TriangleEntryTest fields are mirrored in Lumivex/Kernels/Records.cl");

    // One record per entry of indices[0 .. count), each naming a triangle
    // whose records are transforms[t - firstTriangle] and corners[t - firstTriangle].
    std::vector<TriangleEntryTest> GatherTriangleEntryTests(const TriangleTransform* transforms,
                                                            const TriangleCorners* corners, int64_t firstTriangle,
                                                            const int32_t* indices, size_t count);
    // The same into out[0 .. count).
    void GatherTriangleEntryTests(const TriangleTransform* transforms, const TriangleCorners* corners,
                                  int64_t firstTriangle, const int32_t* indices, size_t count, TriangleEntryTest* out);
    // The same into out[0 .. count), computed from the triangles' own
    // positions (triangles[t - firstTriangle]), the same bits as the
    // per-triangle records: for a tree that keeps none of those.
    void GatherTriangleEntryTests(const TriangleRecord* triangles, int64_t firstTriangle, const int32_t* indices,
                                  size_t count, TriangleEntryTest* out);
}
