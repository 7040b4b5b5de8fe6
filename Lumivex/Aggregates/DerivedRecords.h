#pragma once

// Records the BVH kinds derive at upload for their trace kernels, stored in
// the aggregate's triangle buffer after the transforms and corners: a header
// on the next 64-byte boundary, then one TriangleEntryTest per index entry
// (entry order), then the WideBVHNode records. The kernels find the header
// from the triangle count (DERIVED_HEADER in Renderer.cl) and the rest from
// it. Both record kinds start on 64-byte boundaries: one or two whole cache
// lines each.

#include <cstddef>
#include <cstdint>

namespace LumivexCore
{
    struct alignas(16) DerivedRecordsHeader
    {
        int32_t mEntryTestsStart; // float4 index of entry 0's test, counted from the buffer's start
        int32_t mWideNodesStart;  // float4 index of wide node 0
        int32_t mPadding[14];     // keeps the records after it on a cache line of their own
    };
    static_assert(sizeof(DerivedRecordsHeader) == 64, "DerivedRecordsHeader is one 64-byte device record");
    static_assert(offsetof(DerivedRecordsHeader, mEntryTestsStart) == 0 &&
                      offsetof(DerivedRecordsHeader, mWideNodesStart) == 4,
                  "DerivedRecordsHeader fields are read by index in Renderer.cl");

    // Byte offsets in the triangle buffer of an aggregate of triangleCount triangles.
    struct DerivedRecordsLayout
    {
        size_t header;
        size_t entryTests;
        size_t wideNodes;
        size_t end; // the buffer's size
    };
    DerivedRecordsLayout LayOutDerivedRecords(int64_t triangleCount, size_t entryTests, size_t wideNodes);
}
