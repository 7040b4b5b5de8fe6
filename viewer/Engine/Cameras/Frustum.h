#pragma once

#include "Engine/Math/Vector4.h"

namespace Engine
{
    // The viewing volume: eight corners and six inward-facing planes. A point p
    // is inside when dot(normal, p) + offset >= 0 for every plane, with a
    // plane stored as (normal x, y, z, offset).
    struct alignas(16) Frustum
    {
        enum Corner { NearTopLeft, NearTopRight, NearBottomLeft, NearBottomRight,
                      FarTopLeft, FarTopRight, FarBottomLeft, FarBottomRight };
        enum Plane { Top, Bottom, Left, Right, Near, Far };

        Vector4 corners[8];
        Vector4 planes[6];

        bool Contains(const Vector4& p) const
        {
            for (const Vector4& plane : planes)
                if (Dot3(plane, p) + plane.w < 0.0f)
                    return false;
            return true;
        }
    };
}
