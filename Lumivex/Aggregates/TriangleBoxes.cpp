/*
 * Computes one box per triangle, either as a full list or one range at a time. The list is filled
 * through the same range function, so both ways give the same boxes.
 */
#include "Lumivex/Aggregates/TriangleBoxes.h"

#include "Lumivex/Aggregates/ShareOut.h"

namespace LumivexCore
{
    std::vector<AABB> TriangleBoxes(const TriangleRecord* triangles, size_t count)
    {
        std::vector<AABB> boxes(count);
        const BVH::BoxSource source = TriangleBoxSource(triangles);
        // The source writes its first box to out[0], so each range gets a pointer moved on by
        // first and the ranges never overlap.
        ShareOut(count, kItemsPerShare, [&](size_t first, size_t last) { source(first, last, boxes.data() + first); });
        return boxes;
    }

    BVH::BoxSource TriangleBoxSource(const TriangleRecord* triangles)
    {
        return [triangles](size_t first, size_t last, AABB* out) {
            for (size_t i = first; i < last; ++i)
                out[i - first] = AABB::OfTriangle(triangles[i].positions[0], triangles[i].positions[1],
                                                  triangles[i].positions[2]);
        };
    }
}
