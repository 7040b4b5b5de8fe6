#pragma once

// Where the tests take the records the BVH trace kernels walk: the four-wide
// tree of a binary BVH and the entry tests of its index entries, derived on
// the host as the BVH kinds derive them, or read back from an aggregate's
// triangle buffer at the places its derived-record layout gives. The tests
// reach the derivation and the layout only through these functions.

#include "Lumivex/Aggregates/DerivedRecords.h"
#include "Lumivex/Aggregates/TriangleCorners.h"
#include "Lumivex/Aggregates/TriangleEntryTests.h"
#include "Lumivex/Aggregates/TriangleTransform.h"
#include "Lumivex/Graph/Trees/BVH.h"
#include "Lumivex/Graph/Trees/WideBVH.h"

#include <CL/opencl.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace AccelTest
{
    // The wide tree of a binary tree whose root sits at rootSlot of its buffer.
    inline std::vector<LumivexCore::WideBVHNode> WideNodesOf(const LumivexCore::BVH& tree, int32_t rootSlot = 0)
    {
        return LumivexCore::BuildWideBVH(tree.GetNodes(), rootSlot, tree.GetBounds());
    }

    // The entry tests of entries[0 .. count), which name triangles[t - firstTriangle].
    inline std::vector<LumivexCore::TriangleEntryTest> EntryTestsOf(const std::vector<LumivexCore::TriangleRecord>& triangles,
                                                                    int64_t firstTriangle, const int32_t* entries,
                                                                    size_t count)
    {
        std::vector<LumivexCore::TriangleTransform> transforms(triangles.size());
        std::vector<LumivexCore::TriangleCorners> corners(triangles.size());
        LumivexCore::ComputeTriangleTransforms(triangles.data(), triangles.size(), transforms.data());
        LumivexCore::ComputeTriangleCorners(triangles.data(), triangles.size(), corners.data());
        return LumivexCore::GatherTriangleEntryTests(transforms.data(), corners.data(), firstTriangle, entries, count);
    }

    // What the kernels read of an aggregate's derived records.
    struct DerivedRecordsOnDevice
    {
        std::vector<LumivexCore::TriangleEntryTest> entryTests; // entry e's at e
        std::vector<LumivexCore::WideBVHNode> wideNodes;        // slot s's at s
    };

    // Reads them from the triangle buffer of an aggregate of triangleCount
    // triangles that made room for entryCount entry tests and wideNodeCount
    // wide nodes, and checks that the header the kernels find them by says
    // where they are.
    inline DerivedRecordsOnDevice ReadDerivedRecords(cl::CommandQueue& queue, const cl::Buffer& triangleBuffer,
                                                     int64_t triangleCount, size_t entryCount, size_t wideNodeCount)
    {
        const LumivexCore::DerivedRecordsLayout layout =
            LumivexCore::LayOutDerivedRecords(triangleCount, entryCount, wideNodeCount);
        LumivexCore::DerivedRecordsHeader header = {};
        queue.enqueueReadBuffer(triangleBuffer, CL_TRUE, layout.header, sizeof(header), &header);
        EXPECT_EQ(size_t(header.mEntryTestsStart) * sizeof(LumivexCore::float4), layout.entryTests);
        EXPECT_EQ(size_t(header.mWideNodesStart) * sizeof(LumivexCore::float4), layout.wideNodes);

        DerivedRecordsOnDevice records;
        records.entryTests.resize(entryCount);
        records.wideNodes.resize(wideNodeCount);
        if (entryCount > 0) // OpenCL refuses empty reads
            queue.enqueueReadBuffer(triangleBuffer, CL_TRUE, layout.entryTests,
                                    entryCount * sizeof(LumivexCore::TriangleEntryTest), records.entryTests.data());
        if (wideNodeCount > 0)
            queue.enqueueReadBuffer(triangleBuffer, CL_TRUE, layout.wideNodes,
                                    wideNodeCount * sizeof(LumivexCore::WideBVHNode), records.wideNodes.data());
        return records;
    }
}
