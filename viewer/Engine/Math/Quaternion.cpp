/*
 * Builds quaternions from half-angle sines and cosines, chains them by Hamilton product, which
 * Rotate applies twice per vector, and blends them by arc angle in Slerp.
 */
#include "Engine/Math/Quaternion.h"

#include <cmath>

namespace Engine
{
    Quaternion AxisAngle(const Vector4& axis, float angle)
    {
        float s = std::sin(angle * 0.5f);
        return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
    }

    Quaternion Multiply(const Quaternion& a, const Quaternion& b)
    {
        return {
            a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
        };
    }

    Vector4 Rotate(const Quaternion& q, const Vector4& v)
    {
        // q * (v, 0) * conjugate(q)
        Quaternion p{v.x, v.y, v.z, 0.0f};
        // The conjugate is the inverse only at unit length; a q of length 2 would also stretch v
        // by 4.
        Quaternion conjugate{-q.x, -q.y, -q.z, q.w};
        Quaternion r = Multiply(Multiply(q, p), conjugate);
        return {r.x, r.y, r.z, v.w};
    }

    Quaternion Slerp(const Quaternion& a, const Quaternion& b, float f)
    {
        float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
        // |d| may exceed 1 by rounding for equal inputs; acos would give NaN.
        float theta = std::acos(std::fmin(std::fabs(d), 1.0f));
        float s = std::sin(theta);

        // These linear weights remain when s is at most 0.001, avoiding a division by nearly 0.
        float wa = 1.0f - f;
        float wb = f;
        if (s > 0.001f)
        {
            wa = std::sin((1.0f - f) * theta) / s;
            wb = std::sin(f * theta) / s;
        }
        // b and -b are the same rotation; flipping the sign matches the |d| behind theta and keeps
        // the shorter arc.
        if (d < 0.0f)
            wb = -wb;
        return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
    }
}
