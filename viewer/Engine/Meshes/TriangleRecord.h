#pragma once

// One triangle as the tracer and the physics world read it: 15 float4 groups,
// 240 bytes, counted as three vertex slots of 80 bytes. Positions have w = 1,
// normals, tangents and bitangents w = 0; each corner's texture group is
// (u, v, material index as raw uint32 bits, 0). The render bridge overwrites
// the material index with the texture id.

#include <cstdint>
#include <cstring>

#include "Engine/Math/Vector4.h"

namespace Engine
{
    struct alignas(16) TriangleRecord
    {
        Vector4 positions[3];
        Vector4 normals[3];
        Vector4 tangents[3];
        Vector4 bitangents[3];
        Vector4 texCoords[3]; // (u, v, material index bits, 0)
    };
    static_assert(sizeof(TriangleRecord) == 240, "a triangle record is 15 float4");

    constexpr uint64_t RecordVertexStride = 80;   // bytes per vertex slot
    constexpr uint64_t RecordFloats = 60;         // floats per triangle

    // The material index travels as the bit pattern of a 32-bit unsigned integer.
    inline float IndexBits(uint32_t index)
    {
        float bits;
        std::memcpy(&bits, &index, sizeof(bits));
        return bits;
    }
    inline uint32_t BitsToIndex(float bits)
    {
        uint32_t index;
        std::memcpy(&index, &bits, sizeof(index));
        return index;
    }
}
