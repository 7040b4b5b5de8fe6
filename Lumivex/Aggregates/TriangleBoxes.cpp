/*
 * Box i belongs to triangle i, so a builder's item numbers are also positions in the triangle
 * array; zero triangles give an empty vector.
 */
#include "Lumivex/Aggregates/TriangleBoxes.h"

namespace LumivexCore
{
    std::vector<AABB> TriangleBoxes(const TriangleRecord* triangles, size_t count)
    {
        std::vector<AABB> boxes(count);
        for (size_t i = 0; i < count; ++i)
            boxes[i] = AABB::OfTriangle(triangles[i].positions[0], triangles[i].positions[1],
                                        triangles[i].positions[2]);
        return boxes;
    }
}
