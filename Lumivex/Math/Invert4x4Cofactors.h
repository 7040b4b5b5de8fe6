#pragma once

// The cofactor expansion behind Invert4x4, written once for any number type
// with +, -, *, / and unary minus: float for one matrix, or a type holding one
// float per SIMD lane for several matrices at once. Every lane then runs the
// very operations of the float version in the same order, so both give the
// same bits.

namespace LumivexCore
{
    // Cofactor expansion over 2 × 2 sub-determinants of the top and bottom rows.
    template <typename T>
    inline void Invert4x4Cofactors(const T a[16], T out[16])
    {
        const T s0 = a[0] * a[5] - a[4] * a[1];
        const T s1 = a[0] * a[6] - a[4] * a[2];
        const T s2 = a[0] * a[7] - a[4] * a[3];
        const T s3 = a[1] * a[6] - a[5] * a[2];
        const T s4 = a[1] * a[7] - a[5] * a[3];
        const T s5 = a[2] * a[7] - a[6] * a[3];

        const T c5 = a[10] * a[15] - a[14] * a[11];
        const T c4 = a[9] * a[15] - a[13] * a[11];
        const T c3 = a[9] * a[14] - a[13] * a[10];
        const T c2 = a[8] * a[15] - a[12] * a[11];
        const T c1 = a[8] * a[14] - a[12] * a[10];
        const T c0 = a[8] * a[13] - a[12] * a[9];

        const T det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
        const T inv = T(1.0f) / det;

        out[0] = (a[5] * c5 - a[6] * c4 + a[7] * c3) * inv;
        out[1] = (-a[1] * c5 + a[2] * c4 - a[3] * c3) * inv;
        out[2] = (a[13] * s5 - a[14] * s4 + a[15] * s3) * inv;
        out[3] = (-a[9] * s5 + a[10] * s4 - a[11] * s3) * inv;

        out[4] = (-a[4] * c5 + a[6] * c2 - a[7] * c1) * inv;
        out[5] = (a[0] * c5 - a[2] * c2 + a[3] * c1) * inv;
        out[6] = (-a[12] * s5 + a[14] * s2 - a[15] * s1) * inv;
        out[7] = (a[8] * s5 - a[10] * s2 + a[11] * s1) * inv;

        out[8] = (a[4] * c4 - a[5] * c2 + a[7] * c0) * inv;
        out[9] = (-a[0] * c4 + a[1] * c2 - a[3] * c0) * inv;
        out[10] = (a[12] * s4 - a[13] * s2 + a[15] * s0) * inv;
        out[11] = (-a[8] * s4 + a[9] * s2 - a[11] * s0) * inv;

        out[12] = (-a[4] * c3 + a[5] * c1 - a[6] * c0) * inv;
        out[13] = (a[0] * c3 - a[1] * c1 + a[2] * c0) * inv;
        out[14] = (-a[12] * s3 + a[13] * s1 - a[14] * s0) * inv;
        out[15] = (a[8] * s3 - a[9] * s1 + a[10] * s0) * inv;
    }
}
