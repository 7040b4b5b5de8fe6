#include "Lumivex/Aggregates/Bounding.h"

#include "Lumivex/Context/DeviceAllocation.h"

#include "Lumivex/Aggregates/TriangleBoxes.h"
#include "Lumivex/Trace/TraceLimits.h"
#include "Lumivex/Scene/Scene.h"

namespace LumivexCore
{
    Bounding::Bounding(Context* context, Scene* scene, const std::string& configPath)
        : Aggregate(context, scene, KeepTriangleTestRecords{})
    {
        const int triangleCount = scene->GetNodeTriangleCount(-1);
        const std::vector<AABB> boxes = TriangleBoxes(scene->GetNodeTriangles(-1), size_t(triangleCount));
        BVH::Parameters parameters; // the tree owns its index array
        parameters.verbose = true;
        mTree = std::make_unique<BVH>(configPath, boxes, uint32_t(triangleCount), parameters);

        RequireTraversableDepth(mTree->GetDepth(),
                                "Bounding: the BVH built with \"" + configPath + "\"",
                                "use a SAH or HLBVH split mode");

        const DerivedRecords::TreeRecords derived =
            DerivedRecords::OfTriangleTree(*mTree, 0, 0, TakeTriangleTestRecords(), 0);
        mDerivedRecords.Reserve(*context, mTriangleTransforms, mTriangleCount, derived.entryTests.size(),
                                derived.wideNodes.size());
        mDerivedRecords.Write(context->GetQueue(), *mTriangleTransforms, 0, 0, derived, true);

        const size_t nodeBytes = mTree->GetNodeCount() * sizeof(FlatBVHNode);
        mNodeBuffer = std::make_unique<cl::Buffer>(
            CreateReadOnlyBuffer(*context, nodeBytes, "Bounding: " + std::to_string(mTree->GetNodeCount()) + " BVH nodes"));
        context->GetQueue().enqueueWriteBuffer(*mNodeBuffer, CL_TRUE, 0, nodeBytes, mTree->GetNodes());

        const size_t indexBytes = size_t(mTree->GetIndexCapacity()) * sizeof(int32_t);
        mIndexBuffer = std::make_unique<cl::Buffer>(CreateReadOnlyBuffer(
            *context, indexBytes, "Bounding: " + std::to_string(mTree->GetIndexCapacity()) + " index entries"));
        context->GetQueue().enqueueWriteBuffer(*mIndexBuffer, CL_TRUE, 0, indexBytes, mTree->GetIndices());
    }

    Bounding::~Bounding() = default;

    cl_uint Bounding::SetStructureArguments(cl::Kernel& kernel, cl_uint first) const
    {
        kernel.setArg(first++, *mNodeBuffer);
        kernel.setArg(first++, *mIndexBuffer);
        return first;
    }
}
