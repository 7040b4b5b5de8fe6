/*
 * Builds one BVH over the whole scene on the host and uploads it in three parts: derived records
 * appended to the triangle buffer, flat nodes and the index list. The base constructor runs first
 * and keeps its triangle records, which AppendDerivedRecords then consumes together with the
 * finished tree.
 */
#include "Lumivex/Aggregates/Bounding.h"

#include "Lumivex/Aggregates/TriangleBoxes.h"
#include "Lumivex/Aggregates/TriangleEntryTests.h"
#include "Lumivex/Graph/Trees/WideBVH.h"
#include "Lumivex/Graph/Trees/TreeDepth.h"
#include "Lumivex/Render/TraceLimits.h"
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

        // Checked before any of the tree's data is uploaded, so a tree that is too deep stops
        // construction here.
        RequireTraversableDepth(mTree->GetDepth(),
                                "Bounding: the BVH built with \"" + configPath + "\"",
                                "use a SAH or HLBVH split mode");

        // Needs the tree's indices, nodes and bounds, and takes the records kept by the base, so
        // it can run only once.
        AppendDerivedRecords(context);

        const size_t nodeBytes = mTree->GetNodeCount() * sizeof(FlatBVHNode);
        mNodeBuffer = std::make_unique<cl::Buffer>(context->GetContext(), CL_MEM_READ_ONLY, nodeBytes);
        context->GetQueue().enqueueWriteBuffer(*mNodeBuffer, CL_TRUE, 0, nodeBytes, mTree->GetNodes());

        const size_t indexBytes = size_t(mTree->GetIndexCapacity()) * sizeof(int32_t);
        mIndexBuffer = std::make_unique<cl::Buffer>(context->GetContext(), CL_MEM_READ_ONLY, indexBytes);
        context->GetQueue().enqueueWriteBuffer(*mIndexBuffer, CL_TRUE, 0, indexBytes, mTree->GetIndices());
    }

    void Bounding::AppendDerivedRecords(Context* context)
    {
        const TriangleTestRecords records = TakeTriangleTestRecords();
        // The base index is 0 because the records cover the whole scene, so the tree's triangle
        // numbers index them directly.
        const std::vector<TriangleEntryTest> tests = GatherTriangleEntryTests(
            records.transforms.data(), records.corners.data(), 0, mTree->GetIndices(), mTree->GetIndexCount());
        const std::vector<WideBVHNode> wide = BuildWideBVH(mTree->GetNodes(), 0, mTree->GetBounds());
        ReserveDerivedRecords(context, tests.size(), wide.size());
        // Queued without waiting: tests outlives the blocking write that follows, which on an
        // in-order queue finishes after this one.
        WriteEntryTests(context->GetQueue(), 0, tests, false);
        WriteWideNodes(context->GetQueue(), 0, wide, true);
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
