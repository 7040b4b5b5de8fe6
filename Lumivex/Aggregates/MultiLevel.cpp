#include "Lumivex/Aggregates/MultiLevel.h"

#include "Lumivex/Console/Console.h"

#include "Lumivex/Aggregates/TriangleTransform.h"
#include "Lumivex/Aggregates/WorkerThread.h"
#include "Lumivex/Context/Context.h"
#include "Lumivex/Context/ProcessorThreads.h"
#include "Lumivex/Context/QueueDrain.h"
#include "Lumivex/Graph/Trees/BVH.h"
#include "Lumivex/Graph/Trees/TreeDepth.h"
#include "Lumivex/Lumivex.h"
#include "Lumivex/Math/Matrix4.h"
#include "Lumivex/Render/TraceLimits.h"
#include "Lumivex/Scene/Scene.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace LumivexCore
{
    namespace
    {
        // Node trees are always rebuilt from this file, whatever path the
        // aggregate was constructed with; the top level always reads its own.
        const char* const kRefreshConfig = "MultiBVH.conf";
        const char* const kTopLevelConfig = "MultiBVH_Toplevel.conf";

        // A thread's share of the Dynamic triangles: below this, waking one
        // costs more than it saves.
        constexpr uint64_t kTrianglesPerRebuildThread = 1000;

        void Refuse(const std::string& what) { throw std::length_error("MultiLevel: " + what); }

        // Corner c of a box: x from mMax when bit 0 of c is set, y for bit 1, z for bit 2.
        float4 Corner(const AABB& box, int c)
        {
            return {(c & 1) ? box.mMax.x : box.mMin.x, (c & 2) ? box.mMax.y : box.mMin.y,
                    (c & 4) ? box.mMax.z : box.mMin.z, 1.0f};
        }

        std::vector<AABB> TriangleBoxes(Scene& scene, uint32_t node)
        {
            const TriangleRecord* triangles = scene.GetNodeTriangles(int(node));
            const uint32_t count = uint32_t(scene.GetNodeTriangleCount(int(node)));
            std::vector<AABB> boxes(count);
            for (uint32_t t = 0; t < count; ++t)
                boxes[t] = AABB::OfTriangle(triangles[t].positions[0], triangles[t].positions[1],
                                            triangles[t].positions[2]);
            return boxes;
        }

        // "TraceMultiLevel" follows the top-level tree and each node tree on a traversal stack of fixed size.
        void RequireTraversable(const BVH& tree, const std::string& name)
        {
            RequireTraversableDepth(tree.GetDepth(), name,
                                    "use a split mode that balances better (\"SAH\") or larger leaves");
        }

        bool IsDynamic(const Scene& scene, uint32_t node) { return scene.GetNodeType(int(node)) == Lumivex::Node::Dynamic; }
    }

    MultiLevel::MultiLevel(Context* context, Scene* scene, const std::string& configPath)
        : Aggregate(context, scene, KeepTriangleTestRecords{}), mContext(context)
    {
        mBuiltNodeCount = mScene->GetNodeCount();
        mBuiltInstanceCount = mScene->GetInstanceCount();
        if (mBuiltInstanceCount == 0)
            throw std::invalid_argument("MultiLevel: the scene has no instances to build a top-level tree over");
        if (mBuiltInstanceCount > kInstanceCapacity)
            Refuse("the scene has " + std::to_string(mBuiltInstanceCount) + " instances; at most " +
                   std::to_string(kInstanceCapacity) + " fit");

        mIndices.reset(new int32_t[kIndexCapacity]()); // zeroed: the unused top-level entries are uploaded too
        const cl::Context& clContext = mContext->GetContext();
        mNodeBuffer = cl::Buffer(clContext, CL_MEM_READ_ONLY, std::size_t(kNodeSlotCapacity) * sizeof(FlatBVHNode));
        mIndexBuffer = cl::Buffer(clContext, CL_MEM_READ_ONLY, std::size_t(kIndexCapacity) * sizeof(int32_t));

        BuildNodeTrees(configPath);
        UploadDerivedRecords();

        // Instance records: the identity in every unused record's matrix.
        mInstances.reset(new InstanceRecord[kInstanceCapacity]);
        for (uint32_t k = 0; k < kInstanceCapacity; ++k)
        {
            mInstances[k] = InstanceRecord{};
            const Matrix4 identity = Matrix4::Identity();
            std::copy(identity.m, identity.m + 16, mInstances[k].mWorldToNode);
        }
        const std::vector<const BVH*> nodeTrees = NodeTrees({});
        std::vector<AABB> worldBoxes(mBuiltInstanceCount);
        for (uint32_t k = 0; k < mBuiltInstanceCount; ++k)
            worldBoxes[k] = UpdateInstance(k, nodeTrees, k == 0);
        mTopLevel = BuildTopLevelTree(worldBoxes, true);

        cl::CommandQueue& queue = mContext->GetQueue();
        mInstanceBuffer = cl::Buffer(clContext, CL_MEM_READ_ONLY, std::size_t(kInstanceCapacity) * sizeof(InstanceRecord));
        queue.enqueueWriteBuffer(mInstanceBuffer, CL_TRUE, 0, std::size_t(kInstanceCapacity) * sizeof(InstanceRecord),
                                 mInstances.get());
        WriteNodes(*mTopLevel, 0);
        mDerivedRecords.Write(queue, *mTriangleTransforms, 0, 0, DerivedRecords::OfInstanceTree(*mTopLevel), true);
        WriteIndices(0, mIndexCount);
    }

    MultiLevel::~MultiLevel() = default;

    void MultiLevel::BuildNodeTrees(const std::string& configPath)
    {
        for (uint32_t i = 0; i < mBuiltNodeCount; ++i)
        {
            const uint32_t triangles = mScene->GetNodeTriangleCount(i);
            const bool dynamic = IsDynamic(*mScene, i);
            const uint64_t entries = uint64_t(triangles) * (dynamic ? 2 : 1);
            // The build writes its entries straight into the shared array.
            if (mIndexCount + entries > kIndexCapacity)
                Refuse("node " + std::to_string(i) + " needs index entries " + std::to_string(mIndexCount) + " .. " +
                       std::to_string(mIndexCount + entries - 1) + "; the index array holds " +
                       std::to_string(kIndexCapacity));

            std::unique_ptr<BVH> tree;
            uint32_t slots = 0;
            if (triangles > 0)
            {
                tree = BuildNodeTree(i, configPath, mIndexCount, mNodeCount, true);
                RequireTraversable(*tree, "the tree of node " + std::to_string(i));
                slots = uint32_t(tree->GetNodeCount()) * (dynamic ? 2 : 1);
                if (uint64_t(mNodeCount) + slots > kNodeSlotCapacity)
                    Refuse("node " + std::to_string(i) + " needs node slots " + std::to_string(mNodeCount) + " .. " +
                           std::to_string(uint64_t(mNodeCount) + slots - 1) + "; the node buffer holds " +
                           std::to_string(kNodeSlotCapacity));
            }
            // A node without triangles gets no tree and an empty region; its instances are skipped when traced.
            NodeRegion region;
            region.rootSlot = tree ? int32_t(mNodeCount) : -1;
            region.slots = slots;
            region.firstIndex = mIndexCount;
            region.indexCount = int32_t(entries);
            mIndexCount += uint32_t(entries);
            mNodeCount += slots;
            if (tree)
                WriteNodes(*tree, uint32_t(region.rootSlot));
            region.tree = std::move(tree);
            mNodeRegions.push_back(std::move(region));
        }
    }

    void MultiLevel::UploadDerivedRecords()
    {
        // Room for every entry and slot, the top-level tree's included: the
        // kernel then finds a tree's records at its own entries and slots.
        // Only the node trees' own runs are written here; the top-level
        // tree's wide nodes go with the tree, built after this.
        const TriangleTestRecords records = TakeTriangleTestRecords();
        mDerivedRecords.Reserve(*mContext, mTriangleTransforms, mTriangleCount, mIndexCount, mNodeCount);
        cl::CommandQueue& queue = mContext->GetQueue();
        std::vector<DerivedRecords::TreeRecords> derived; // sources of queued writes
        derived.reserve(mNodeRegions.size());
        QueueDrain uploaded(queue);
        for (const NodeRegion& region : mNodeRegions)
        {
            if (!region.tree)
                continue;
            derived.push_back(DerivedRecords::OfTriangleTree(*region.tree, region.rootSlot, region.firstIndex, records, 0));
            WriteTreeRecords(queue, region, derived.back());
        }
        uploaded.Finish();
    }

    void MultiLevel::WriteTreeRecords(cl::CommandQueue& queue, const NodeRegion& region,
                                      const DerivedRecords::TreeRecords& records)
    {
        mDerivedRecords.Write(queue, *mTriangleTransforms, region.firstIndex, std::size_t(region.rootSlot), records,
                              false);
    }

    std::unique_ptr<BVH> MultiLevel::BuildNodeTree(uint32_t node, const std::string& configPath,
                                                   uint32_t firstIndexSlot, uint32_t nodeSlotOffset, bool verbose) const
    {
        const std::vector<AABB> boxes = TriangleBoxes(*mScene, node);
        BVH::Parameters parameters;
        parameters.primitiveBase = int32_t(mScene->GetNodeFirstTriangle(node));
        parameters.externalIndices = mIndices.get();
        parameters.indexCapacity = mIndexCapacity;
        parameters.firstIndexSlot = int32_t(firstIndexSlot);
        parameters.nodeSlotOffset = int32_t(nodeSlotOffset);
        parameters.verbose = verbose;
        return std::make_unique<BVH>(configPath, boxes, uint32_t(boxes.size()), parameters);
    }

    std::unique_ptr<BVH> MultiLevel::BuildTopLevelTree(const std::vector<AABB>& worldBoxes, bool verbose)
    {
        // Entries are instance numbers at the start of the shared array, the root at slot 0.
        BVH::Parameters parameters;
        parameters.externalIndices = mIndices.get();
        parameters.indexCapacity = mIndexCapacity;
        parameters.isTopLevel = true;
        parameters.verbose = verbose;
        auto tree = std::make_unique<BVH>(kTopLevelConfig, worldBoxes, mBuiltInstanceCount, parameters);
        CheckTopLevel(*tree);
        return tree;
    }

    std::vector<const BVH*> MultiLevel::NodeTrees(const std::vector<Rebuild>& rebuilds) const
    {
        std::vector<const BVH*> trees(mNodeRegions.size());
        for (std::size_t i = 0; i < trees.size(); ++i)
            trees[i] = mNodeRegions[i].tree.get();
        for (const Rebuild& rebuild : rebuilds)
            trees[rebuild.node] = rebuild.tree.get();
        return trees;
    }

    AABB MultiLevel::UpdateInstance(uint32_t k, const std::vector<const BVH*>& nodeTrees, bool print)
    {
        const uint32_t node = mScene->GetInstanceNode(k);
        InstanceRecord& record = mInstances[k];
        record.mRootSlot = mNodeRegions[node].rootSlot;
        const Matrix4 transform = mScene->GetInstanceTransform(k);

        // World box: the node tree's box corners carried by the transformation.
        // A node without triangles has no box; its instance sits at its origin.
        const BVH* tree = nodeTrees[node];
        const AABB nodeBox = tree ? tree->GetBounds() : AABB::OfPoints({0, 0, 0, 1}, {0, 0, 0, 1});
        AABB world = AABB::Empty();
        for (int c = 0; c < 8; ++c)
        {
            const float4 corner = Corner(nodeBox, c);
            if (print)
                ConsolePrintf("Before: %d %f %f %f\n", c, corner.x, corner.y, corner.z);
            const float4 moved = Transform(transform, corner);
            if (print)
                ConsolePrintf("After: %d %f %f %f\n", c, moved.x, moved.y, moved.z);
            world.Unite(moved);
        }
        const Matrix4 inverse = Inverse(transform);
        std::copy(inverse.m, inverse.m + 16, record.mWorldToNode);
        return world;
    }

    std::unique_ptr<BVH> MultiLevel::BuildTopLevel(const std::vector<Rebuild>& rebuilds, bool verbose)
    {
        const std::vector<const BVH*> nodeTrees = NodeTrees(rebuilds);
        std::vector<AABB> worldBoxes(mBuiltInstanceCount);
        for (uint32_t k = 0; k < mBuiltInstanceCount; ++k)
            worldBoxes[k] = UpdateInstance(k, nodeTrees, false);
        return BuildTopLevelTree(worldBoxes, verbose);
    }

    void MultiLevel::CheckTopLevel(const BVH& tree) const
    {
        if (tree.GetNodeCount() > kTopLevelRegion)
            Refuse("the top-level tree needs " + std::to_string(tree.GetNodeCount()) + " nodes; " +
                   std::to_string(kTopLevelRegion) + " slots are reserved for it");
        RequireTraversable(tree, "the top-level tree");
    }

    std::vector<MultiLevel::DynamicRun> MultiLevel::DynamicRuns(const std::vector<uint32_t>& nodes) const
    {
        std::vector<DynamicRun> runs;
        std::vector<std::size_t> runTriangles;
        for (const uint32_t j : nodes)
        {
            const int64_t first = mScene->GetNodeFirstTriangle(int(j));
            const std::size_t count = std::size_t(mScene->GetNodeTriangleCount(int(j)));
            const bool follows = !runs.empty() && j == runs.back().firstNode + runs.back().nodeCount &&
                                 first == runs.back().firstTriangle + int64_t(runTriangles.back());
            if (!follows)
            {
                runs.push_back(DynamicRun{j, 0, first, {}});
                runTriangles.push_back(0);
            }
            runs.back().nodeCount += 1;
            runTriangles.back() += count;
        }
        for (std::size_t r = 0; r < runs.size(); ++r)
        {
            runs[r].triangles.transforms.resize(runTriangles[r]);
            runs[r].triangles.corners.resize(runTriangles[r]);
        }
        return runs;
    }

    MultiLevel::Rebuild MultiLevel::RebuildNode(uint32_t j, DynamicRun& run) const
    {
        const NodeRegion& region = mNodeRegions[j];
        Rebuild rebuild;
        rebuild.node = j;
        rebuild.tree = BuildNodeTree(j, kRefreshConfig, region.firstIndex, uint32_t(region.rootSlot), false);
        RequireTraversable(*rebuild.tree, "the rebuilt tree of node " + std::to_string(j));
        if (rebuild.tree->GetNodeCount() > region.slots)
            Refuse("the rebuilt tree of node " + std::to_string(j) + " needs " +
                   std::to_string(rebuild.tree->GetNodeCount()) + " nodes; its region holds " +
                   std::to_string(region.slots));
        // The node's own stretch of the run's records: rebuilds on other
        // threads write the other stretches.
        const TriangleRecord* triangles = mScene->GetNodeTriangles(int(j));
        const std::size_t count = std::size_t(mScene->GetNodeTriangleCount(int(j)));
        const std::size_t offset = std::size_t(mScene->GetNodeFirstTriangle(int(j)) - run.firstTriangle);
        ComputeTriangleTransforms(triangles, count, run.triangles.transforms.data() + offset);
        ComputeTriangleCorners(triangles, count, run.triangles.corners.data() + offset);
        rebuild.derived = DerivedRecords::OfTriangleTree(*rebuild.tree, region.rootSlot, region.firstIndex,
                                                         run.triangles, run.firstTriangle);
        return rebuild;
    }

    std::vector<MultiLevel::Rebuild> MultiLevel::RebuildNodes(const std::vector<uint32_t>& nodes,
                                                              const std::vector<DynamicRun*>& runOfNode,
                                                              uint64_t triangles)
    {
        // Share s rebuilds nodes s, s + shares, ...; the trees write disjoint
        // ranges of the index array. The caller takes share 0, one helper
        // thread each of the others: as many as this process may run on,
        // the nodes allow and the triangles repay.
        const uint64_t processorThreads = ProcessorThreads();
        const uint64_t repaid = std::max<uint64_t>(1, triangles / kTrianglesPerRebuildThread);
        const std::size_t shares = std::size_t(std::min({processorThreads, uint64_t(nodes.size()), repaid}));
        auto rebuildShare = [&](std::size_t share) {
            std::vector<Rebuild> rebuilds;
            for (std::size_t r = share; r < nodes.size(); r += shares)
                rebuilds.push_back(RebuildNode(nodes[r], *runOfNode[r]));
            return rebuilds;
        };
        if (shares < 2)
            return rebuildShare(0);

        while (mWorkers.size() < shares - 1)
            mWorkers.push_back(std::make_unique<WorkerThread>());
        std::vector<std::vector<Rebuild>> helped(shares - 1);
        // The jobs write helped, which goes with this call.
        // Each guard comes before its job, so that no job runs unguarded.
        std::vector<std::unique_ptr<WorkerThread::WaitOnExit>> helpersDone;
        helpersDone.reserve(shares - 1);
        for (std::size_t h = 0; h + 1 < shares; ++h)
        {
            helpersDone.push_back(std::make_unique<WorkerThread::WaitOnExit>(*mWorkers[h]));
            mWorkers[h]->Start([&, h] { helped[h] = rebuildShare(h + 1); });
        }
        std::vector<Rebuild> rebuilds = rebuildShare(0);
        for (const auto& done : helpersDone)
            done->Wait();
        for (std::vector<Rebuild>& share : helped)
            for (Rebuild& rebuild : share)
                rebuilds.push_back(std::move(rebuild));
        // Back in node order, so that the uploads go out region after region.
        std::sort(rebuilds.begin(), rebuilds.end(),
                  [](const Rebuild& a, const Rebuild& b) { return a.node < b.node; });
        return rebuilds;
    }

    void MultiLevel::Refresh()
    {
        // Everything is built and checked on the host first, so a refused
        // refresh leaves the device with the previous frame's trees.

        // Rebuild the trees of Dynamic nodes in their own regions.
        std::vector<uint32_t> dynamicNodes;
        uint64_t dynamicTriangles = 0;
        for (uint32_t j = 0; j < mBuiltNodeCount; ++j)
            if (IsDynamic(*mScene, j) && mNodeRegions[j].tree)
            {
                dynamicNodes.push_back(j);
                dynamicTriangles += uint64_t(mScene->GetNodeTriangleCount(int(j)));
            }
        std::vector<DynamicRun> runs = DynamicRuns(dynamicNodes);
        std::vector<DynamicRun*> runOfNode;
        for (DynamicRun& run : runs)
            runOfNode.insert(runOfNode.end(), run.nodeCount, &run);
        std::vector<Rebuild> rebuilds = RebuildNodes(dynamicNodes, runOfNode, dynamicTriangles);

        // Instances and the top-level tree, over the boxes of the trees just
        // rebuilt: a Dynamic node's triangles may have left last frame's box.
        std::unique_ptr<BVH> topLevel = BuildTopLevel(rebuilds, false);
        const DerivedRecords::TreeRecords topLevelWide = DerivedRecords::OfInstanceTree(*topLevel);

        // Upload. The writes are queued without waiting and the queue is
        // drained once at the end: each blocking write costs a round trip to
        // the device's threads, and the in-order queue gives the same result.
        // The host arrays written from stay alive until the queue is drained,
        // also when a write fails.
        cl::CommandQueue& queue = mContext->GetQueue();
        QueueDrain uploaded(queue);
        for (const DynamicRun& run : runs)
            WriteTriangleTestRecords(queue, run.firstTriangle, run.triangles, false);
        for (Rebuild& rebuild : rebuilds)
        {
            NodeRegion& region = mNodeRegions[rebuild.node];
            // The replaced tree is no source of any queued write.
            region.tree = std::move(rebuild.tree);
            region.indexCount = int32_t(region.tree->GetIndexCount() - region.firstIndex);
            WriteNodes(*region.tree, uint32_t(region.rootSlot), false);
            WriteTreeRecords(queue, region, rebuild.derived);
        }
        // A run's index entries in one write, from its first region's first
        // entry to its last region's last used one. That also writes the
        // unused rest of the earlier regions (what the host array holds
        // there), which belongs to the same nodes and which no leaf names.
        for (const DynamicRun& run : runs)
        {
            const NodeRegion& first = mNodeRegions[run.firstNode];
            const NodeRegion& last = mNodeRegions[run.firstNode + run.nodeCount - 1];
            WriteIndices(first.firstIndex, last.firstIndex + uint32_t(last.indexCount) - first.firstIndex, false);
        }
        mTopLevel = std::move(topLevel);
        // Records and top-level entries past the instance count never change
        // after construction, so only the ones in use are written again.
        queue.enqueueWriteBuffer(mInstanceBuffer, CL_FALSE, 0,
                                 std::size_t(mBuiltInstanceCount) * sizeof(InstanceRecord), mInstances.get());
        WriteNodes(*mTopLevel, 0, false);
        mDerivedRecords.Write(queue, *mTriangleTransforms, 0, 0, topLevelWide, false);
        WriteIndices(0, mBuiltInstanceCount, false);
        uploaded.Finish();
    }

    cl_uint MultiLevel::SetStructureArguments(cl::Kernel& kernel, cl_uint first) const
    {
        kernel.setArg(first++, mNodeBuffer);
        kernel.setArg(first++, mIndexBuffer);
        kernel.setArg(first++, mInstanceBuffer);
        return first;
    }

    void MultiLevel::SetTextureCount(int32_t count)
    {
        if (count == mTextureCount)
            return;
        InstanceRecord& first = mInstances[0];
        first.mTextureCount = count;
        mContext->GetQueue().enqueueWriteBuffer(mInstanceBuffer, CL_TRUE, offsetof(InstanceRecord, mTextureCount),
                                                sizeof(first.mTextureCount), &first.mTextureCount);
        mTextureCount = count;
    }

    void MultiLevel::WriteNodes(const BVH& tree, uint32_t firstSlot, bool blocking)
    {
        mContext->GetQueue().enqueueWriteBuffer(mNodeBuffer, blocking ? CL_TRUE : CL_FALSE,
                                                std::size_t(firstSlot) * sizeof(FlatBVHNode),
                                                std::size_t(tree.GetNodeCount()) * sizeof(FlatBVHNode), tree.GetNodes());
    }

    void MultiLevel::WriteIndices(uint32_t first, uint32_t count, bool blocking)
    {
        if (count == 0)
            return;
        mContext->GetQueue().enqueueWriteBuffer(mIndexBuffer, blocking ? CL_TRUE : CL_FALSE,
                                                std::size_t(first) * sizeof(int32_t),
                                                std::size_t(count) * sizeof(int32_t), mIndices.get() + first);
    }
}
