#include "Lumivex/Aggregates/TriangleCorners.h"

#include <utility>

namespace LumivexCore
{
    namespace
    {
        bool CornerBefore(const float4& a, const float4& b)
        {
            if (a.x != b.x)
                return a.x < b.x;
            if (a.y != b.y)
                return a.y < b.y;
            return a.z < b.z;
        }
    }

    TriangleCorners ComputeTriangleCorners(const float4& p0, const float4& p1, const float4& p2)
    {
        TriangleCorners record = {{{p0.x, p0.y, p0.z, 0.0f}, {p1.x, p1.y, p1.z, 1.0f}, {p2.x, p2.y, p2.z, 2.0f}}};
        // Three passes of a bubble sort that swaps only a strictly later corner
        // forward: a stable order, so that equal corners (a degenerate
        // triangle) keep theirs, without std::stable_sort's buffer per triangle.
        float4* c = record.corners;
        auto order = [](float4& a, float4& b) {
            if (CornerBefore(b, a))
                std::swap(a, b);
        };
        order(c[0], c[1]);
        order(c[1], c[2]);
        order(c[0], c[1]);
        return record;
    }

    void ComputeTriangleCorners(const TriangleRecord* triangles, size_t count, TriangleCorners* out)
    {
        for (size_t t = 0; t < count; ++t)
        {
            const float4* p = triangles[t].positions;
            out[t] = ComputeTriangleCorners(p[0], p[1], p[2]);
        }
    }
}
