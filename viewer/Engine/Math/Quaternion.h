#pragma once

// Rotations as quaternions stored (x, y, z, w), 16-byte aligned.

#include "Engine/Math/Vector4.h"

namespace Engine
{
    struct alignas(16) Quaternion
    {
        float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

        float operator[](int i) const { return (&x)[i]; }
        float& operator[](int i) { return (&x)[i]; }
    };
    static_assert(sizeof(Quaternion) == 16 && alignof(Quaternion) == 16, "Quaternion is four packed floats");

    inline Quaternion IdentityQuaternion() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    // Rotation by `angle` radians about `axis` (xyz used, expected unit length).
    Quaternion AxisAngle(const Vector4& axis, float angle);

    // Hamilton product: rotating by the result applies b first, then a.
    Quaternion Multiply(const Quaternion& a, const Quaternion& b);

    // Rotates the xyz part of v by the unit quaternion q; w is kept.
    Vector4 Rotate(const Quaternion& q, const Vector4& v);

    // Spherical interpolation from a (f = 0) to b (f = 1) along the shorter arc.
    // The result is not renormalised; nearly equal inputs blend linearly.
    Quaternion Slerp(const Quaternion& a, const Quaternion& b, float f);
}
