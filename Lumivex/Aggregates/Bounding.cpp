#include "Lumivex/Aggregates/Bounding.h"

#include "Lumivex/Context/DeviceAllocation.h"
#include "Lumivex/Aggregates/TriangleBoxes.h"
#include "Lumivex/Graph/Trees/TreeDepth.h"
#include "Lumivex/Trace/TraceLimits.h"
#include "Lumivex/Scene/Scene.h"

namespace LumivexCore
{
    Bounding::Bounding(Context* context, Scene* scene, const std::string& configPath)
        : Aggregate(context, scene, DeferTriangleTestBuffer{})
    {
        // The build makes its records from the triangles' boxes without a
        // list of them; the entry tests are made after the tree, straight
        // into the device buffer, so no two of these large arrays are held
        // at once.
        const int triangleCount = scene->GetNodeTriangleCount(-1);
        const TriangleRecord* triangles = scene->GetNodeTriangles(-1);
        BVH::Parameters parameters; // the tree owns its index array
        parameters.verbose = true;
        mTree = std::make_unique<BVH>(configPath, TriangleBoxSource(triangles), uint32_t(triangleCount), parameters);

        RequireTraversableDepth(mTree->GetDepth(),
                                "Bounding: the BVH built with \"" + configPath + "\"",
                                BVHDepthAdvice(*mTree));

        mDerivedRecords.CreateForTree(*context, mTriangleTransforms, triangles, mTriangleCount, *mTree);
        mTriangleRecordsLeftOut = true;

        // The tree keeps its nodes and entries; a processor device reads them in place.
        mNodeBuffer = std::make_unique<cl::Buffer>(
            CreateReadOnlyBufferOver(*context, mTree->GetNodes(), mTree->GetNodeCount() * sizeof(FlatBVHNode),
                                     "Bounding: " + std::to_string(mTree->GetNodeCount()) + " BVH nodes"));
        mIndexBuffer = std::make_unique<cl::Buffer>(CreateReadOnlyBufferOver(
            *context, mTree->GetIndices(), size_t(mTree->GetIndexCapacity()) * sizeof(int32_t),
            "Bounding: " + std::to_string(mTree->GetIndexCapacity()) + " index entries"));
    }

    Bounding::~Bounding() = default;

    cl_uint Bounding::SetStructureArguments(cl::Kernel& kernel, cl_uint first) const
    {
        // Nodes come before indices, an order the trace and query kernels' parameters have to
        // share.
        kernel.setArg(first++, *mNodeBuffer);
        kernel.setArg(first++, *mIndexBuffer);
        return first;
    }
}
