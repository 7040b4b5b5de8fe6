#pragma once

// Host twin of the device float4: four 32-bit floats, 16-byte aligned, so host
// records holding it have the same layout as the device records they fill.

#include <algorithm>

namespace LumivexCore
{
    struct alignas(16) float4
    {
        float x, y, z, w;

        float operator[](int axis) const { return (&x)[axis]; }
        float& operator[](int axis) { return (&x)[axis]; }
    };
    static_assert(sizeof(float4) == 16 && alignof(float4) == 16, "float4 must match the device type");

    inline float4 operator+(const float4& a, const float4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
    inline float4 operator-(const float4& a, const float4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
    inline float4 operator*(const float4& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
    inline float4 operator*(float s, const float4& a) { return a * s; }

    inline float4 Min(const float4& a, const float4& b)
    {
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z), std::min(a.w, b.w)};
    }
    inline float4 Max(const float4& a, const float4& b)
    {
        return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z), std::max(a.w, b.w)};
    }

    // Three-component products: w carries the point/direction flag, not geometry.
    inline float Dot3(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    inline float4 Cross3(const float4& a, const float4& b)
    {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
    }
}
