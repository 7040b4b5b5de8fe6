#pragma once

// One triangle as callers hand it over and as the two-level trace reads it:
// 240 bytes, counted by the interface in vertex slots of 80 bytes (three per
// record). The library itself reads only the positions.

#include "Lumivex/Math/Float4.h"

#include <cstddef>

namespace LumivexCore
{
    struct alignas(16) TriangleRecord
    {
        float4 positions[3];  // p0, p1, p2, w = 1
        float4 normals[3];    // per corner, w = 0
        float4 tangents[3];
        float4 bitangents[3];
        float4 texcoords[3];  // per corner: u, v, texture id (int bits), padding
    };
    constexpr int kTriangleRecordBytes = 240;
    constexpr int kVertexSlotBytes = kTriangleRecordBytes / 3;
    static_assert(sizeof(TriangleRecord) == kTriangleRecordBytes, "TriangleRecord is 240 bytes");
    static_assert(offsetof(TriangleRecord, normals) == 48 && offsetof(TriangleRecord, texcoords) == 192,
                  "TriangleRecord layout is shared with the kernels");
}
