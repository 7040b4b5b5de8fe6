#include "Lumivex/Aggregates/TriangleTransform.h"

#include "Lumivex/Math/Matrix4.h"

namespace LumivexCore
{
    TriangleTransform ComputeTriangleTransform(const float4& p0, const float4& p1, const float4& p2)
    {
        const float4 e0 = p0 - p2;
        const float4 e1 = p1 - p2;
        const float4 n = Cross3(e0, e1);
        // Row-major M: element [r][c] at 4r + c.
        const float m[16] = {e0.x, e1.x, n.x, p2.x,
                             e0.y, e1.y, n.y, p2.y,
                             e0.z, e1.z, n.z, p2.z,
                             0.0f, 0.0f, 0.0f, 1.0f};
        float w[16];
        Invert4x4(m, w);
        return {{w[8], w[9], w[10], -w[11]}, {w[0], w[1], w[2], w[3]}, {w[4], w[5], w[6], w[7]}};
    }

    void ComputeTriangleTransforms(const TriangleRecord* triangles, size_t count, TriangleTransform* out)
    {
        for (size_t t = 0; t < count; ++t)
        {
            const float4* p = triangles[t].positions;
            out[t] = ComputeTriangleTransform(p[0], p[1], p[2]);
        }
    }
}
