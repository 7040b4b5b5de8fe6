#pragma once

// Matrix4: 16 floats in four groups of four. Groups 0 to 2 are the images of the
// x, y and z axes and group 3 the translation, so a point p maps to
// p.x·group0 + p.y·group1 + p.z·group2 + p.w·group3.

#include "Lumivex/Math/Float4.h"

namespace LumivexCore
{
    struct alignas(16) Matrix4
    {
        float m[16];

        static Matrix4 Identity()
        {
            return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
        }
    };
    static_assert(sizeof(Matrix4) == 64, "Matrix4 is 16 floats");

    inline float4 Transform(const Matrix4& a, const float4& p)
    {
        const float* g = a.m;
        return {p.x * g[0] + p.y * g[4] + p.z * g[8] + p.w * g[12],
                p.x * g[1] + p.y * g[5] + p.z * g[9] + p.w * g[13],
                p.x * g[2] + p.y * g[6] + p.z * g[10] + p.w * g[14],
                p.x * g[3] + p.y * g[7] + p.z * g[11] + p.w * g[15]};
    }

    // General inverse of a 4 × 4 matrix of 16 floats. Inversion commutes with
    // transposition, so it serves row-major matrices and Matrix4 groups alike.
    // A singular matrix is not detected: the result is then non-finite.
    void Invert4x4(const float in[16], float out[16]);

    inline Matrix4 Inverse(const Matrix4& a)
    {
        Matrix4 result;
        Invert4x4(a.m, result.m);
        return result;
    }
}
