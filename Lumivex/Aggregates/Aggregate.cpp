/*
 * Computes the records the kernels' triangle test reads and keeps them in one device buffer: all
 * transforms, then all corners, then derived records if a kind reserves them. The protected
 * constructor uploads the first two parts and leaves the host copy for a derived class to take.
 * ReserveDerivedRecords has to run before WriteEntryTests and WriteWideNodes, because both add
 * their offsets to the layout it stores.
 */
#include "Lumivex/Aggregates/Aggregate.h"

#include "Lumivex/Console/Console.h"

#include "Lumivex/Scene/Scene.h"

#include <cstdio>
#include <vector>

namespace LumivexCore
{
    TriangleTestRecords ComputeTriangleTestRecords(const TriangleRecord* triangles, size_t count)
    {
        TriangleTestRecords records;
        records.transforms.resize(count);
        records.corners.resize(count);
        ComputeTriangleTransforms(triangles, count, records.transforms.data());
        ComputeTriangleCorners(triangles, count, records.corners.data());
        return records;
    }

    Aggregate::Aggregate(Context* context, Scene* scene) : Aggregate(context, scene, KeepTriangleTestRecords{})
    {
        mKeptRecords = {}; // no kind above the base reads them
    }

    Aggregate::Aggregate(Context* context, Scene* scene, KeepTriangleTestRecords) : mScene(scene)
    {
        const int triangleCount = scene->GetNodeTriangleCount(-1);
        ConsolePrintf("%d %d\n", triangleCount, scene->GetNodeVertexCount(-1));

        // Widening the count before multiplying keeps the byte size out of int arithmetic, where a
        // large scene could overflow.
        const size_t bytes = size_t(triangleCount) * (sizeof(TriangleTransform) + sizeof(TriangleCorners));
        mTriangleTransforms = std::make_unique<cl::Buffer>(context->GetContext(), CL_MEM_READ_ONLY, bytes);
        // Set before the write below, which uses the count to find where the corners start.
        mTriangleCount = triangleCount;

        mKeptRecords = ComputeTriangleTestRecords(scene->GetNodeTriangles(-1), static_cast<size_t>(triangleCount));
        WriteTriangleTestRecords(context->GetQueue(), 0, mKeptRecords, true);
    }

    TriangleTestRecords Aggregate::TakeTriangleTestRecords()
    {
        TriangleTestRecords taken = std::move(mKeptRecords);
        // A second call therefore returns empty records instead of stale ones.
        mKeptRecords = {};
        return taken;
    }

    void Aggregate::WriteTriangleTestRecords(cl::CommandQueue& queue, int64_t firstTriangle,
                                             const TriangleTestRecords& records, bool blocking)
    {
        const size_t first = size_t(firstTriangle);
        const size_t count = records.transforms.size();
        if (count == 0)
            return; // OpenCL refuses empty writes
        // Corners start after the transforms of all triangles, not after those of this run. With
        // 10 triangles and firstTriangle 4, the transforms go to slot 4 and the corners to 10
        // transforms plus 4 corners.
        const size_t cornersStart = size_t(mTriangleCount) * sizeof(TriangleTransform);
        queue.enqueueWriteBuffer(*mTriangleTransforms, blocking ? CL_TRUE : CL_FALSE, first * sizeof(TriangleTransform),
                                 count * sizeof(TriangleTransform), records.transforms.data());
        queue.enqueueWriteBuffer(*mTriangleTransforms, blocking ? CL_TRUE : CL_FALSE, cornersStart + first * sizeof(TriangleCorners),
                                 count * sizeof(TriangleCorners), records.corners.data());
    }

    void Aggregate::ReserveDerivedRecords(Context* context, size_t entryTests, size_t wideNodes)
    {
        const DerivedRecordsLayout layout = LayOutDerivedRecords(mTriangleCount, entryTests, wideNodes);
        DerivedRecordsHeader header = {};
        // The layout counts bytes while the header counts float4 elements, so with 16-byte
        // elements a byte offset of 128 is stored as 8.
        header.mEntryTestsStart = int32_t(layout.entryTests / sizeof(float4));
        header.mWideNodesStart = int32_t(layout.wideNodes / sizeof(float4));
        auto grown = std::make_unique<cl::Buffer>(context->GetContext(), CL_MEM_READ_ONLY, layout.end);
        cl::CommandQueue& queue = context->GetQueue();
        const size_t records = size_t(mTriangleCount) * (sizeof(TriangleTransform) + sizeof(TriangleCorners));
        queue.enqueueCopyBuffer(*mTriangleTransforms, *grown, 0, 0, records);
        // Blocking because header is a local; on an in-order queue this also waits for the copy
        // queued before it.
        queue.enqueueWriteBuffer(*grown, CL_TRUE, layout.header, sizeof(header), &header);
        // Replaces the buffer object, so a reference obtained earlier from GetTriangleTransforms
        // must not be used after this.
        mTriangleTransforms = std::move(grown);
        mDerivedRecords = layout;
    }

    void Aggregate::WriteEntryTests(cl::CommandQueue& queue, size_t firstEntry,
                                    const std::vector<TriangleEntryTest>& tests, bool blocking)
    {
        if (tests.empty())
            return;
        // firstEntry counts index entries, not triangles: the tests follow the order of the tree's
        // index list.
        queue.enqueueWriteBuffer(*mTriangleTransforms, blocking ? CL_TRUE : CL_FALSE,
                                 mDerivedRecords.entryTests + firstEntry * sizeof(TriangleEntryTest),
                                 tests.size() * sizeof(TriangleEntryTest), tests.data());
    }

    void Aggregate::WriteWideNodes(cl::CommandQueue& queue, size_t firstNode, const std::vector<WideBVHNode>& nodes,
                                   bool blocking)
    {
        if (nodes.empty())
            return;
        queue.enqueueWriteBuffer(*mTriangleTransforms, blocking ? CL_TRUE : CL_FALSE,
                                 mDerivedRecords.wideNodes + firstNode * sizeof(WideBVHNode),
                                 nodes.size() * sizeof(WideBVHNode), nodes.data());
    }

    Aggregate::~Aggregate() = default;

    void Aggregate::Refresh() {}

    cl_uint Aggregate::SetStructureArguments(cl::Kernel& /*kernel*/, cl_uint first) const { return first; }
}
