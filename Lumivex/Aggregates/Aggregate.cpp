/*
 * Creates and fills the device buffer of triangle test records: the transforms of all triangles
 * first, then their corners. The public constructor fills it at once from the scene, while the
 * deferring one records only the scene and its triangle count and leaves the buffer null for a
 * derived kind to create. Such a kind can leave the per-triangle room unwritten and set
 * mTriangleRecordsLeftOut, and GetNaiveTriangleTestBuffer then fills it on first use. The scene
 * must therefore outlive the aggregate.
 */
#include "Lumivex/Aggregates/Aggregate.h"

#include "Lumivex/Context/DeviceAllocation.h"
#include "Lumivex/Console/Console.h"
#include "Lumivex/Context/BufferMapping.h"

#include "Lumivex/Scene/Scene.h"

#include <cstdio>

namespace LumivexCore
{
    // The delegated constructor runs first, so mTriangleCount is already set when the body sizes
    // the buffer from it.
    Aggregate::Aggregate(Context* context, Scene* scene) : Aggregate(context, scene, DeferTriangleTestBuffer{})
    {
        // Computed straight into the mapped buffer: no host copy of the records
        // (on a processor device, mapping hands out the buffer's own memory).
        const size_t count = size_t(mTriangleCount);
        const size_t bytes = count * (sizeof(TriangleTransform) + sizeof(TriangleCorners));
        mTriangleTransforms = std::make_unique<cl::Buffer>(CreateReadOnlyBuffer(
            *context, bytes, "The triangle records of " + std::to_string(count) + " triangles"));
        BufferMapping mapped(context->GetQueue(), *mTriangleTransforms, CL_MAP_WRITE_INVALIDATE_REGION, bytes);
        auto* transforms = static_cast<TriangleTransform*>(mapped.Get());
        ComputeTriangleTestRecords(scene->GetNodeTriangles(-1), count, transforms,
                                   reinterpret_cast<TriangleCorners*>(transforms + count));
        // Unmapping is only queued, so the wait makes the records complete on the device before
        // the constructor returns.
        mapped.Unmap();
        context->GetQueue().finish();
    }

    Aggregate::Aggregate(Context* /*context*/, Scene* scene, DeferTriangleTestBuffer) : mScene(scene)
    {
        const int triangleCount = scene->GetNodeTriangleCount(-1);
        ConsolePrintf("%d %d\n", triangleCount, scene->GetNodeVertexCount(-1));
        mTriangleCount = triangleCount;
    }

    void Aggregate::WriteTriangleTestRecords(cl::CommandQueue& queue, int64_t firstTriangle,
                                             const TriangleTestRecords& records, bool blocking)
    {
        const size_t first = size_t(firstTriangle);
        const size_t count = records.transforms.size();
        if (count == 0)
            return; // OpenCL refuses empty writes
        // The corners start after the transforms of all triangles, not after those written here.
        // With 100 triangles and firstTriangle 10, they go to 100 transforms plus 10 corners from
        // the buffer's start.
        const size_t cornersStart = size_t(mTriangleCount) * sizeof(TriangleTransform);
        queue.enqueueWriteBuffer(*mTriangleTransforms, blocking ? CL_TRUE : CL_FALSE, first * sizeof(TriangleTransform),
                                 count * sizeof(TriangleTransform), records.transforms.data());
        queue.enqueueWriteBuffer(*mTriangleTransforms, blocking ? CL_TRUE : CL_FALSE, cornersStart + first * sizeof(TriangleCorners),
                                 count * sizeof(TriangleCorners), records.corners.data());
    }

    cl::Buffer& Aggregate::GetNaiveTriangleTestBuffer(cl::CommandQueue& queue)
    {
        if (mTriangleRecordsLeftOut)
        {
            const size_t count = size_t(mTriangleCount);
            // Maps just the transforms and corners, because invalidating more would discard the
            // derived records that can follow them in the same buffer.
            BufferMapping mapped(queue, *mTriangleTransforms, CL_MAP_WRITE_INVALIDATE_REGION,
                                 count * (sizeof(TriangleTransform) + sizeof(TriangleCorners)));
            auto* transforms = static_cast<TriangleTransform*>(mapped.Get());
            ComputeTriangleTestRecords(mScene->GetNodeTriangles(-1), count, transforms,
                                       reinterpret_cast<TriangleCorners*>(transforms + count));
            mapped.Unmap();
            queue.finish();
            // Cleared last, so a call that throws before this leaves the flag set and the next
            // call computes the records again.
            mTriangleRecordsLeftOut = false;
        }
        return *mTriangleTransforms;
    }

    Aggregate::~Aggregate() = default;

    void Aggregate::Refresh() {}

    cl_uint Aggregate::SetStructureArguments(cl::Kernel& /*kernel*/, cl_uint first) const { return first; }
}
