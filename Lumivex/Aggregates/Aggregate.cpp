#include "Lumivex/Aggregates/Aggregate.h"

#include "Lumivex/Context/DeviceAllocation.h"

#include "Lumivex/Console/Console.h"

#include "Lumivex/Scene/Scene.h"

#include <cstdio>

namespace LumivexCore
{
    Aggregate::Aggregate(Context* context, Scene* scene) : Aggregate(context, scene, KeepTriangleTestRecords{})
    {
        mKeptRecords = {}; // no kind above the base reads them
    }

    Aggregate::Aggregate(Context* context, Scene* scene, KeepTriangleTestRecords) : mScene(scene)
    {
        const int triangleCount = scene->GetNodeTriangleCount(-1);
        ConsolePrintf("%d %d\n", triangleCount, scene->GetNodeVertexCount(-1));

        const size_t bytes = size_t(triangleCount) * (sizeof(TriangleTransform) + sizeof(TriangleCorners));
        mTriangleTransforms = std::make_unique<cl::Buffer>(CreateReadOnlyBuffer(
            *context, bytes, "The triangle records of " + std::to_string(triangleCount) + " triangles"));
        mTriangleCount = triangleCount;

        mKeptRecords = ComputeTriangleTestRecords(scene->GetNodeTriangles(-1), static_cast<size_t>(triangleCount));
        WriteTriangleTestRecords(context->GetQueue(), 0, mKeptRecords, true);
    }

    TriangleTestRecords Aggregate::TakeTriangleTestRecords()
    {
        TriangleTestRecords taken = std::move(mKeptRecords);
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
        const size_t cornersStart = size_t(mTriangleCount) * sizeof(TriangleTransform);
        queue.enqueueWriteBuffer(*mTriangleTransforms, blocking ? CL_TRUE : CL_FALSE, first * sizeof(TriangleTransform),
                                 count * sizeof(TriangleTransform), records.transforms.data());
        queue.enqueueWriteBuffer(*mTriangleTransforms, blocking ? CL_TRUE : CL_FALSE, cornersStart + first * sizeof(TriangleCorners),
                                 count * sizeof(TriangleCorners), records.corners.data());
    }

    Aggregate::~Aggregate() = default;

    void Aggregate::Refresh() {}

    cl_uint Aggregate::SetStructureArguments(cl::Kernel& /*kernel*/, cl_uint first) const { return first; }
}
