/*
 * Builds a KD-tree over the boxes of the scene's triangles and exposes its arrays to the device as
 * read-only buffers. The constructor checks the tree's depth before it creates a buffer, so a tree
 * that is too deep is refused first. SetStructureArguments then binds those buffers and the tree's
 * box to a kernel.
 */
#include "Lumivex/Aggregates/Spatial.h"

#include "Lumivex/Context/DeviceAllocation.h"
#include "Lumivex/Aggregates/TriangleBoxes.h"
#include "Lumivex/Graph/Trees/TreeDepth.h"
#include "Lumivex/Trace/TraceLimits.h"
#include "Lumivex/Scene/Scene.h"

namespace LumivexCore
{
    Spatial::Spatial(Context* context, Scene* scene, const std::string& configPath) : Aggregate(context, scene)
    {
        const int triangleCount = scene->GetNodeTriangleCount(-1);
        // mTree is declared before the buffers and so is destroyed after them, which matters
        // because they may be reading its arrays in place.
        mTree = std::make_unique<KDTree>(configPath, TriangleBoxes(scene->GetNodeTriangles(-1), size_t(triangleCount)));

        RequireTraversableDepth(KDTreeDepth(mTree->GetNodes(), mTree->GetNodeCount()),
                                "Spatial: the KD-tree built with \"" + configPath + "\"",
                                "lower KDTree.MaxRecursionDepth");

        // The tree keeps its nodes and entries; a processor device reads them in place.
        mNodeBuffer = std::make_unique<cl::Buffer>(
            CreateReadOnlyBufferOver(*context, mTree->GetNodes(), mTree->GetNodeCount() * sizeof(KDNode),
                                     "Spatial: " + std::to_string(mTree->GetNodeCount()) + " KD-tree nodes"));
        const std::string entries = "Spatial: " + std::to_string(mTree->GetIndexCount()) + " index entries";
        // Without entries the buffer has room for one int32_t, so that the kernel argument still
        // has a buffer to bind.
        if (mTree->GetIndexCount() > 0)
            mIndexBuffer = std::make_unique<cl::Buffer>(CreateReadOnlyBufferOver(
                *context, mTree->GetIndices(), mTree->GetIndexCount() * sizeof(int32_t), entries));
        else // a tree of empty leaves only has no entries; a buffer cannot be empty
            mIndexBuffer = std::make_unique<cl::Buffer>(CreateReadOnlyBuffer(*context, sizeof(int32_t), entries));
    }

    Spatial::~Spatial() = default;

    // Sets four arguments in a row and returns the index after them, so that the caller can go on
    // from there: starting at 2, it fills 2 to 5 and returns 6. Their order must match the
    // kernel's parameters.
    cl_uint Spatial::SetStructureArguments(cl::Kernel& kernel, cl_uint first) const
    {
        const AABB& bounds = mTree->GetBounds();
        kernel.setArg(first++, *mNodeBuffer);
        kernel.setArg(first++, *mIndexBuffer);
        kernel.setArg(first++, cl_float4{{bounds.mMin.x, bounds.mMin.y, bounds.mMin.z, bounds.mMin.w}});
        kernel.setArg(first++, cl_float4{{bounds.mMax.x, bounds.mMax.y, bounds.mMax.z, bounds.mMax.w}});
        return first;
    }
}
