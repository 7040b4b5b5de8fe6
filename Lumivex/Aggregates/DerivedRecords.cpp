#include "Lumivex/Aggregates/DerivedRecords.h"

#include "Lumivex/Context/DeviceAllocation.h"

#include "Lumivex/Context/Context.h"
#include "Lumivex/Graph/Trees/BVH.h"

namespace LumivexCore
{
    namespace
    {
        size_t TriangleTestBytes(int64_t triangleCount)
        {
            return size_t(triangleCount) * (sizeof(TriangleTransform) + sizeof(TriangleCorners));
        }
    }

    DerivedRecordsLayout LayOutDerivedRecords(int64_t triangleCount, size_t entryTests, size_t wideNodes)
    {
        DerivedRecordsLayout layout;
        layout.header = (TriangleTestBytes(triangleCount) + 63) / 64 * 64;
        layout.entryTests = layout.header + sizeof(DerivedRecordsHeader);
        layout.wideNodes = layout.entryTests + entryTests * sizeof(TriangleEntryTest);
        layout.end = layout.wideNodes + wideNodes * sizeof(WideBVHNode);
        return layout;
    }

    DerivedRecords::TreeRecords DerivedRecords::OfTriangleTree(const BVH& tree, int32_t rootSlot, uint32_t firstIndex,
                                                               const TriangleTestRecords& triangles,
                                                               int64_t firstTriangle)
    {
        TreeRecords records;
        records.entryTests =
            GatherTriangleEntryTests(triangles.transforms.data(), triangles.corners.data(), firstTriangle,
                                     tree.GetIndices() + firstIndex, tree.GetIndexCount() - firstIndex);
        records.wideNodes = BuildWideBVH(tree.GetNodes(), rootSlot, tree.GetBounds());
        return records;
    }

    DerivedRecords::TreeRecords DerivedRecords::OfInstanceTree(const BVH& tree)
    {
        TreeRecords records;
        records.wideNodes = BuildWideBVH(tree.GetNodes(), 0, tree.GetBounds());
        return records;
    }

    void DerivedRecords::Reserve(Context& context, std::unique_ptr<cl::Buffer>& triangleBuffer, int64_t triangleCount,
                                 size_t entryTests, size_t wideNodes)
    {
        const DerivedRecordsLayout layout = LayOutDerivedRecords(triangleCount, entryTests, wideNodes);
        DerivedRecordsHeader header = {};
        header.mEntryTestsStart = int32_t(layout.entryTests / sizeof(float4));
        header.mWideNodesStart = int32_t(layout.wideNodes / sizeof(float4));
        // The kernels find the records by 32-bit float4 indices.
        RequireDeviceAllocation(layout.end, uint64_t(INT32_MAX) * sizeof(float4),
                                "The triangle records of " + std::to_string(triangleCount) + " triangles with " +
                                    std::to_string(entryTests) + " entry tests and " + std::to_string(wideNodes) +
                                    " wide nodes, addressed by the kernels' 32-bit indices,");
        auto grown = std::make_unique<cl::Buffer>(CreateReadOnlyBuffer(
            context, layout.end,
            "The triangle records of " + std::to_string(triangleCount) + " triangles with their entry tests and wide nodes"));
        cl::CommandQueue& queue = context.GetQueue();
        queue.enqueueCopyBuffer(*triangleBuffer, *grown, 0, 0, TriangleTestBytes(triangleCount));
        queue.enqueueWriteBuffer(*grown, CL_TRUE, layout.header, sizeof(header), &header);
        triangleBuffer = std::move(grown);
        mLayout = layout;
    }

    void DerivedRecords::Write(cl::CommandQueue& queue, cl::Buffer& triangleBuffer, size_t firstIndex,
                               size_t rootSlot, const TreeRecords& records, bool blocking) const
    {
        // OpenCL refuses empty writes.
        if (!records.entryTests.empty())
            queue.enqueueWriteBuffer(triangleBuffer, blocking ? CL_TRUE : CL_FALSE,
                                     mLayout.entryTests + firstIndex * sizeof(TriangleEntryTest),
                                     records.entryTests.size() * sizeof(TriangleEntryTest), records.entryTests.data());
        if (!records.wideNodes.empty())
            queue.enqueueWriteBuffer(triangleBuffer, blocking ? CL_TRUE : CL_FALSE,
                                     mLayout.wideNodes + rootSlot * sizeof(WideBVHNode),
                                     records.wideNodes.size() * sizeof(WideBVHNode), records.wideNodes.data());
    }
}
