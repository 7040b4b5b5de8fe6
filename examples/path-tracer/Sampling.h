#pragma once

// Random numbers keyed by where they are used, and the directions a diffuse
// surface scatters light into.

#include "Vec3.h"

#include <cstdint>

namespace PathTracer
{
    constexpr float kPi = 3.14159265f;

    // A 32-bit integer hash whose output bits all depend on all input bits.
    inline uint32_t Mix(uint32_t x)
    {
        x ^= x >> 16;
        x *= 0x7feb352dU;
        x ^= x >> 15;
        x *= 0x846ca68bU;
        x ^= x >> 16;
        return x;
    }

    // A number in [0, 1) that depends only on the pixel, the sample, the
    // bounce and which of that bounce's numbers it is, not on the order in
    // which rays are traced or on how many numbers came before: two tracers
    // that find the same hits draw the same numbers for every path.
    inline float Random(uint32_t pixel, uint32_t sample, uint32_t bounce, uint32_t dimension)
    {
        const uint32_t bits = Mix(Mix(Mix(pixel) ^ sample) ^ (bounce << 2 | dimension));
        return float(bits >> 8) * (1.0f / 16777216.0f); // 24 bits: the mantissa of a float
    }

    // A unit direction over the hemisphere around `normal` (of unit length),
    // more of them towards the normal in proportion to the cosine: the
    // directions a diffuse surface reflects into, so a path's weight changes
    // by the albedo alone. u1 and u2 are uniform in [0, 1).
    inline Vec3 CosineDirection(Vec3 normal, float u1, float u2)
    {
        const Vec3 helper = std::fabs(normal.x) > 0.5f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
        const Vec3 side = Unit(Cross(helper, normal));
        const Vec3 other = Cross(normal, side);
        const float radius = std::sqrt(u1), angle = 2.0f * kPi * u2;
        const float height = std::sqrt(std::fmax(0.0f, 1.0f - u1));
        return Unit(side * (radius * std::cos(angle)) + other * (radius * std::sin(angle)) + normal * height);
    }
}
