#pragma once

// Three floats, the few operations a path tracer needs on them, and a
// triangle of three corners.

#include <array>
#include <cmath>

namespace PathTracer
{
    struct Vec3
    {
        float x = 0.0f, y = 0.0f, z = 0.0f;
    };

    inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    inline Vec3 operator*(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; } // colours, channel by channel
    inline Vec3& operator+=(Vec3& a, Vec3 b) { return a = a + b; }
    inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    inline Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
    inline float Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
    inline Vec3 Unit(Vec3 a) { return a * (1.0f / Length(a)); }

    using Triangle = std::array<Vec3, 3>;
}
