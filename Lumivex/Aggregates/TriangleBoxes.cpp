#include "Lumivex/Aggregates/TriangleBoxes.h"

#include "Lumivex/Aggregates/ShareOut.h"

namespace LumivexCore
{
    std::vector<AABB> TriangleBoxes(const TriangleRecord* triangles, size_t count)
    {
        std::vector<AABB> boxes(count);
        ShareOut(count, kItemsPerShare, [&](size_t first, size_t last) {
            for (size_t i = first; i < last; ++i)
                boxes[i] = AABB::OfTriangle(triangles[i].positions[0], triangles[i].positions[1],
                                            triangles[i].positions[2]);
        });
        return boxes;
    }
}
