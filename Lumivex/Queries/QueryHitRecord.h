#pragma once

// What the ray-query kernels ("Query<Kind>" in Lumivex/Renderer.cl) write for
// each ray: 32 bytes, read back by RayQuery.

#include <cstddef>
#include <cstdint>

namespace LumivexCore
{
    struct alignas(16) QueryHitRecord
    {
        float t;          // distance along the ray's direction, in units of its length
        float u;          // weight of the triangle's corner 0
        float v;          // weight of corner 1 (corner 2 has 1 - u - v)
        int32_t triangle; // scene triangle number; -1: nothing hit
        int32_t instance; // MultiLevel: the instance hit; -1 otherwise
        int32_t unused[3];
    };
    static_assert(sizeof(QueryHitRecord) == 32, "QueryHitRecord is two float4 on the device");
    static_assert(offsetof(QueryHitRecord, triangle) == 12 && offsetof(QueryHitRecord, instance) == 16,
                  "QueryHitRecord is mirrored in Lumivex/Kernels/Records.cl");
}
