#pragma once

// Device record of one instance of the two-level aggregate, as "TraceMultiLevel"
// reads it: the root of the instance's node tree and the world-to-node matrix.
// The first record also carries the size of the texture table, which the
// kernel takes from there (as_int(instances[0].y)). mEmission is the
// instance's emission factor (0: lit as usual), read by the shading and by
// shadow rays, which pass through emissive instances.

#include <cstddef>
#include <cstdint>

namespace LumivexCore
{
    struct alignas(16) InstanceRecord
    {
        int32_t mRootSlot;        // node slot of the root of the instance's node tree; -1: node without triangles
        int32_t mTextureCount;    // record 0: the texture table's size, set by MultiLevel::SetTextureCount; others 0
        float mEmission;          // 0: lit; above 0: texture colour times it, unlit, no shadow
        int32_t mPadding;         // keeps the matrix 16-byte aligned
        float mWorldToNode[16];   // inverse of the instance's transformation, Matrix4 layout (column groups)
    };
    static_assert(sizeof(InstanceRecord) == 80, "InstanceRecord is 80 bytes on the device");
    static_assert(offsetof(InstanceRecord, mRootSlot) == 0, "root slot first");
    static_assert(offsetof(InstanceRecord, mTextureCount) == 4, "texture count in the second word");
    static_assert(offsetof(InstanceRecord, mEmission) == 8, "emission in the third word");
    static_assert(offsetof(InstanceRecord, mWorldToNode) == 16, "matrix at byte 16");
}
