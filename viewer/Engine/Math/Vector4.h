#pragma once

// Four floats (x, y, z, w), 16-byte aligned. The fourth element is carried
// along: 1 for positions and scales, 0 for directions. The three-component
// helpers below ignore it.

#include <cmath>

namespace Engine
{
    struct alignas(16) Vector4
    {
        float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

        float operator[](int i) const { return (&x)[i]; }
        float& operator[](int i) { return (&x)[i]; }
    };
    static_assert(sizeof(Vector4) == 16 && alignof(Vector4) == 16, "Vector4 is four packed floats");

    inline Vector4 operator+(const Vector4& a, const Vector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
    inline Vector4 operator-(const Vector4& a, const Vector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
    inline Vector4 operator*(const Vector4& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
    inline Vector4 operator*(float s, const Vector4& a) { return a * s; }

    inline float Dot3(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    inline float Dot4(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    inline float Length3(const Vector4& a) { return std::sqrt(Dot3(a, a)); }
    inline float Length4(const Vector4& a) { return std::sqrt(Dot4(a, a)); }

    // Cross product of the xyz parts; the result is a direction (w = 0).
    inline Vector4 Cross3(const Vector4& a, const Vector4& b)
    {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
    }

    // Unit direction (w = 0). A zero vector stays zero instead of becoming NaN.
    inline Vector4 Normalize3(const Vector4& a)
    {
        float length = Length3(a);
        if (length == 0.0f)
            return {0.0f, 0.0f, 0.0f, 0.0f};
        return {a.x / length, a.y / length, a.z / length, 0.0f};
    }
}
