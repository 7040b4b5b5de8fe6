/*
 * Inverts each triangle's matrix and keeps the three rows the kernels' test reads. TriangleMatrix
 * builds the matrix for both paths: with float for one triangle, with Lanes for four at once where
 * SSE is available. The array functions send full groups of four through ComputeFour and what is
 * left, or everything without SSE, through ComputeTriangleTransform, filling out in order either
 * way.
 */
#include "Lumivex/Aggregates/TriangleTransform.h"

#include "Lumivex/Math/Invert4x4Cofactors.h"
#include "Lumivex/Math/Matrix4.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace LumivexCore
{
    namespace
    {
        // The matrix M of a triangle, row-major (element [r][c] at 4r + c), for
        // one float or for one triangle per lane.
        template <typename T>
        void TriangleMatrix(const T p0[3], const T p1[3], const T p2[3], T m[16])
        {
            // Both edges start at p2, which is also the translation column, so the origin maps to
            // p2. Swapping p0 and p1 would swap the first two columns and reverse n.
            const T e0[3] = {p0[0] - p2[0], p0[1] - p2[1], p0[2] - p2[2]};
            const T e1[3] = {p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]};
            // n = e0 × e1, as Cross3 computes it
            const T n[3] = {e0[1] * e1[2] - e0[2] * e1[1], e0[2] * e1[0] - e0[0] * e1[2],
                            e0[0] * e1[1] - e0[1] * e1[0]};
            const T zero(0.0f);
            const T one(1.0f);
            const T rows[16] = {e0[0], e1[0], n[0], p2[0],
                                e0[1], e1[1], n[1], p2[1],
                                e0[2], e1[2], n[2], p2[2],
                                zero,  zero,  zero, one};
            for (int i = 0; i < 16; ++i)
                m[i] = rows[i];
        }

#if defined(__SSE__)
        // Four floats, one per triangle; the operators act lane by lane with
        // the same IEEE operations as scalar float code.
        struct Lanes
        {
            __m128 v;

            Lanes() = default;
            explicit Lanes(float s) : v(_mm_set1_ps(s)) {}
            explicit Lanes(__m128 value) : v(value) {}
        };
        inline Lanes operator+(Lanes a, Lanes b) { return Lanes(_mm_add_ps(a.v, b.v)); }
        inline Lanes operator-(Lanes a, Lanes b) { return Lanes(_mm_sub_ps(a.v, b.v)); }
        inline Lanes operator*(Lanes a, Lanes b) { return Lanes(_mm_mul_ps(a.v, b.v)); }
        inline Lanes operator/(Lanes a, Lanes b) { return Lanes(_mm_div_ps(a.v, b.v)); }
        // Flips just the sign bit, as negating a float does; computing 0 - a would give +0 for +0
        // and so differ from the scalar path.
        inline Lanes operator-(Lanes a) { return Lanes(_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))); }

        // Transforms of four triangles, wherever each lies.
        void ComputeFour(const TriangleRecord* const triangles[4], TriangleTransform* out)
        {
            Lanes p[3][3]; // corner, axis
            for (int corner = 0; corner < 3; ++corner)
            {
                // An aligned load of four floats from x on, so positions must lie on a 16-byte
                // boundary. The fourth float only comes along: it ends up in r3, which is not
                // used.
                __m128 r0 = _mm_load_ps(&triangles[0]->positions[corner].x);
                __m128 r1 = _mm_load_ps(&triangles[1]->positions[corner].x);
                __m128 r2 = _mm_load_ps(&triangles[2]->positions[corner].x);
                __m128 r3 = _mm_load_ps(&triangles[3]->positions[corner].x);
                // From one register per triangle to one per axis: r0 becomes the x of triangles 0
                // to 3, r1 their y, r2 their z.
                _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
                p[corner][0] = Lanes(r0);
                p[corner][1] = Lanes(r1);
                p[corner][2] = Lanes(r2);
            }
            Lanes m[16];
            TriangleMatrix(p[0], p[1], p[2], m);
            Lanes w[16];
            Invert4x4Cofactors(m, w);

            // Back to one record per triangle: row 2 (last element negated), row 0, row 1
            __m128 row2[4] = {w[8].v, w[9].v, w[10].v, (-w[11]).v};
            __m128 row0[4] = {w[0].v, w[1].v, w[2].v, w[3].v};
            __m128 row1[4] = {w[4].v, w[5].v, w[6].v, w[7].v};
            // Until here row2[k] holds element k of four triangles; afterwards row2[t] is the
            // whole row of triangle t.
            _MM_TRANSPOSE4_PS(row2[0], row2[1], row2[2], row2[3]);
            _MM_TRANSPOSE4_PS(row0[0], row0[1], row0[2], row0[3]);
            _MM_TRANSPOSE4_PS(row1[0], row1[1], row1[2], row1[3]);
            for (int t = 0; t < 4; ++t)
            {
                _mm_store_ps(&out[t].row2.x, row2[t]);
                _mm_store_ps(&out[t].row0.x, row0[t]);
                _mm_store_ps(&out[t].row1.x, row1[t]);
            }
        }
#endif
    }

    TriangleTransform ComputeTriangleTransform(const float4& p0, const float4& p1, const float4& p2)
    {
        const float a[3] = {p0.x, p0.y, p0.z};
        const float b[3] = {p1.x, p1.y, p1.z};
        const float c[3] = {p2.x, p2.y, p2.z};
        float m[16];
        TriangleMatrix(a, b, c, m);
        float w[16];
        Invert4x4(m, w);
        // For p0 = (2,0,1), p1 = (0,3,1), p2 = (0,0,1), n is (0,0,6) and row 2 of W is (0, 0, 1/6,
        // -1/6), stored as (0, 0, 1/6, 1/6). A ray from the origin along +z then gets t = (1/6 -
        // 0) / (1/6) = 1.
        return {{w[8], w[9], w[10], -w[11]}, {w[0], w[1], w[2], w[3]}, {w[4], w[5], w[6], w[7]}};
    }

    void ComputeTriangleTransforms(const TriangleRecord* triangles, size_t count, TriangleTransform* out)
    {
        size_t t = 0;
#if defined(__SSE__)
        // Four triangles at a time, one per lane: the same bits as one at a time.
        for (; t + 4 <= count; t += 4)
        {
            const TriangleRecord* const four[4] = {triangles + t, triangles + t + 1, triangles + t + 2,
                                                   triangles + t + 3};
            ComputeFour(four, out + t);
        }
#endif
        // Goes on from where the groups stopped: of 10 triangles, 8 and 9 are done here.
        for (; t < count; ++t)
        {
            const float4* p = triangles[t].positions;
            out[t] = ComputeTriangleTransform(p[0], p[1], p[2]);
        }
    }

    void ComputeTriangleTransforms(const TriangleRecord* triangles, const int32_t* numbers, int64_t firstTriangle,
                                   size_t count, TriangleTransform* out)
    {
        // With firstTriangle 100, number 103 is triangles[3]. The chosen triangles may lie
        // anywhere in the array, which is why ComputeFour takes four pointers.
        auto of = [&](size_t i) { return triangles + (int64_t(numbers[i]) - firstTriangle); };
        size_t i = 0;
#if defined(__SSE__)
        for (; i + 4 <= count; i += 4)
        {
            const TriangleRecord* const four[4] = {of(i), of(i + 1), of(i + 2), of(i + 3)};
            ComputeFour(four, out + i);
        }
#endif
        for (; i < count; ++i)
        {
            const float4* p = of(i)->positions;
            out[i] = ComputeTriangleTransform(p[0], p[1], p[2]);
        }
    }
}
