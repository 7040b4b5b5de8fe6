#pragma once

// Axis-aligned box shared by the hierarchy builders. All component-wise
// operations act on all four lanes; the builders read only x, y and z.

#include "Lumivex/Math/Float4.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace LumivexCore
{
    struct alignas(16) AABB
    {
        float4 mMin;
        float4 mMax;

        // The bound is 1e30 rather than the largest float, so extents of an
        // empty box stay finite while their products overflow to infinity.
        static AABB Empty() { return {{1e30f, 1e30f, 1e30f, 0.0f}, {-1e30f, -1e30f, -1e30f, 0.0f}}; }

        static AABB OfPoints(const float4& a, const float4& b) { return {MinLanes(a, b), MaxLanes(a, b)}; }

        // Box of a triangle: its first two corners, united with the third.
        static AABB OfTriangle(const float4& p0, const float4& p1, const float4& p2)
        {
            AABB box = OfPoints(p0, p1);
            box.Unite(p2);
            return box;
        }

        void Unite(const float4& point)
        {
            mMin = MinLanes(mMin, point);
            mMax = MaxLanes(mMax, point);
        }

        void Unite(const AABB& box)
        {
            mMin = MinLanes(mMin, box.mMin);
            mMax = MaxLanes(mMax, box.mMax);
        }

        // Ties go to the later axis.
        int LargestAxis() const
        {
            float4 d = mMax - mMin;
            if (d.x > d.y && d.x > d.z)
                return 0;
            return d.y > d.z ? 1 : 2;
        }

        float SurfaceArea() const
        {
            float4 d = mMax - mMin;
            return 2.0f * (d.x * d.y + d.x * d.z + d.y * d.z);
        }

        // Position of a point relative to the box, 0 at mMin and 1 at mMax on
        // every axis where the box has an extent.
        float4 Offset(const float4& p) const
        {
            float4 o = p - mMin;
            for (int axis = 0; axis < 3; ++axis)
                if (mMax[axis] > mMin[axis])
                    o[axis] /= mMax[axis] - mMin[axis];
            return o;
        }

        float4 Centroid() const { return 0.5f * mMin + 0.5f * mMax; }

        // Lane-wise min/max in the builders' hot loops; same results as
        // LumivexCore::Min/Max for the finite values boxes hold.
        static float4 MinLanes(const float4& a, const float4& b)
        {
#if defined(__SSE__)
            float4 r;
            _mm_store_ps(&r.x, _mm_min_ps(_mm_load_ps(&a.x), _mm_load_ps(&b.x)));
            return r;
#else
            return Min(a, b);
#endif
        }

        static float4 MaxLanes(const float4& a, const float4& b)
        {
#if defined(__SSE__)
            float4 r;
            _mm_store_ps(&r.x, _mm_max_ps(_mm_load_ps(&a.x), _mm_load_ps(&b.x)));
            return r;
#else
            return Max(a, b);
#endif
        }
    };
    static_assert(sizeof(AABB) == 32 && alignof(AABB) == 16, "AABB is two float4 corners");
}
