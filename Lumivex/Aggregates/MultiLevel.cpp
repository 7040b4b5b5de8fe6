#include "Lumivex/Aggregates/MultiLevel.h"

#include "Lumivex/Aggregates/RebuildPlan.h"
#include "Lumivex/Aggregates/TriangleBoxes.h"
#include "Lumivex/Config/Config.h"
#include "Lumivex/Context/BufferMapping.h"
#include "Lumivex/Context/Context.h"
#include "Lumivex/Context/DeviceAllocation.h"
#include "Lumivex/Context/ProcessorThreads.h"
#include "Lumivex/Context/QueueDrain.h"
#include "Lumivex/Graph/Trees/BVH.h"
#include "Lumivex/Graph/Trees/TreeDepth.h"
#include "Lumivex/Lumivex.h"
#include "Lumivex/Trace/TraceLimits.h"
#include "Lumivex/Scene/Scene.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace LumivexCore
{
    namespace
    {
        // Node trees are always rebuilt from this file, whatever path the
        // aggregate was constructed with; the top level always reads its own.
        // Each is read once per aggregate and kept: every frame rebuilds
        // trees, and reading the file again for each would stall a frame on a
        // large file and end the game on one being edited.
        const char* const kRefreshConfig = "MultiBVH.conf";
        const char* const kTopLevelConfig = "MultiBVH_Toplevel.conf";

        // "TraceMultiLevel" follows the top-level tree and each node tree on a traversal stack of fixed size.
        void RequireTraversable(const BVH& tree, const std::string& name)
        {
            RequireTraversableDepth(tree.GetDepth(), name, BVHDepthAdvice(tree));
        }

        bool IsDynamic(const Scene& scene, uint32_t node) { return scene.GetNodeType(int(node)) == Lumivex::Node::Dynamic; }
    }

    namespace
    {
        // Records for every instance, and never fewer than the least capacity;
        // refused before anything is allocated, as is a scene without
        // triangles, like the other kinds: a buffer of no bytes cannot be
        // created.
        uint32_t InstanceCapacity(Context& context, const Scene& scene)
        {
            if (scene.GetNodeTriangleCount(-1) == 0)
                CreateReadOnlyBuffer(context, 0, "The triangle records of 0 triangles");
            MultiLevelLayout::RequireInstancesFit(uint64_t(scene.GetInstanceCount()));
            return std::max(MultiLevelLayout::kInstanceCapacity, uint32_t(scene.GetInstanceCount()));
        }
    }

    MultiLevel::MultiLevel(Context* context, Scene* scene, const std::string& configPath)
        : Aggregate(context, scene, DeferTriangleTestBuffer{}), mInstances(InstanceCapacity(*context, *scene)),
          mContext(context)
    {
        mBuiltNodeCount = mScene->GetNodeCount();
        mBuiltInstanceCount = mScene->GetInstanceCount();
        if (mBuiltInstanceCount == 0)
            throw std::invalid_argument("MultiLevel: the scene has no instances to build a top-level tree over");

        // Every node's entries first, so the index array the trees are built
        // into can be sized; then the trees, whose node counts size the node
        // buffer.
        mLayout = MultiLevelLayout(mBuiltInstanceCount);
        for (uint32_t i = 0; i < mBuiltNodeCount; ++i)
            mLayout.OpenRegion(uint32_t(mScene->GetNodeTriangleCount(int(i))), IsDynamic(*mScene, i));
        mIndexCapacity = int32_t(mLayout.GetIndexCapacity());
        // Zeroed: the unused top-level entries are uploaded too.
        mIndices.reset(new int32_t[std::size_t(mIndexCapacity)]());
        // The node trees are flattened straight into the node buffer's host
        // memory, room for the most nodes they can have: only the pages of
        // the nodes made are ever touched, and a processor device reads them
        // in place instead of a second copy.
        mNodeSlots = ZeroedHostBlock(NodeSlotBound() * sizeof(FlatBVHNode));
        BuildNodeTrees(Config(configPath), configPath);

        const cl::Context& clContext = mContext->GetContext();
        const std::size_t nodeSlots = mLayout.GetNodeSlotCapacity();
        mNodeBuffer = CreateReadOnlyBufferOver(*mContext, mNodeSlots.Get(), nodeSlots * sizeof(FlatBVHNode),
                                               "MultiLevel: " + std::to_string(nodeSlots) + " node slots");
        mIndexBuffer = cl::Buffer(clContext, CL_MEM_READ_ONLY, std::size_t(mIndexCapacity) * sizeof(int32_t));
        UploadDerivedRecords();

        std::vector<const BVH*> nodeTrees;
        for (const std::unique_ptr<BVH>& tree : mBottomLevels)
            nodeTrees.push_back(tree.get());
        mTopLevel = BuildTopLevel(nodeTrees, true);

        cl::CommandQueue& queue = mContext->GetQueue();
        const std::size_t instanceBytes = std::size_t(mLayout.GetInstanceCapacity()) * sizeof(InstanceRecord);
        mInstanceBuffer = cl::Buffer(clContext, CL_MEM_READ_ONLY, instanceBytes);
        queue.enqueueWriteBuffer(mInstanceBuffer, CL_TRUE, 0, instanceBytes, mInstances.GetData());
        WriteNodes(*mTopLevel, 0);
        mDerivedRecords.Write(queue, *mTriangleTransforms, 0, 0, DerivedRecords::OfInstanceTree(*mTopLevel), true);
        WriteIndices(0, mLayout.GetIndexCount());
    }

    MultiLevel::~MultiLevel() = default;

    void MultiLevel::BuildNodeTrees(const Config& config, const std::string& configPath)
    {
        for (uint32_t i = 0; i < mBuiltNodeCount; ++i)
        {
            const NodeRegion& region = mLayout.GetRegion(i);
            std::unique_ptr<BVH> tree;
            if (region.triangles > 0)
            {
                const uint32_t rootSlot = mLayout.GetNodeCount();
                auto* slots = static_cast<FlatBVHNode*>(mNodeSlots.Get()) + rootSlot;
                const uint64_t room = mNodeSlots.Size() / sizeof(FlatBVHNode) - rootSlot;
                tree = BuildNodeTree(i, configPath, config, region.firstIndex, rootSlot, true, slots, room);
                RequireTraversable(*tree, "the tree of node " + std::to_string(i));
                mLayout.PlaceTree(tree->GetNodeCount(), tree->GetIndexCount() - region.firstIndex);
            }
            mBottomLevels.push_back(std::move(tree));
        }
    }

    std::unique_ptr<BVH> MultiLevel::BuildNodeTree(uint32_t node, const std::string& configPath, const Config& config,
                                                   uint32_t firstIndexSlot, uint32_t nodeSlotOffset, bool verbose,
                                                   FlatBVHNode* nodes, uint64_t nodeCapacity) const
    {
        const uint32_t count = uint32_t(mScene->GetNodeTriangleCount(int(node)));
        BVH::Parameters parameters;
        parameters.primitiveBase = int32_t(mScene->GetNodeFirstTriangle(node));
        parameters.externalIndices = mIndices.get();
        parameters.indexCapacity = mIndexCapacity;
        parameters.firstIndexSlot = int32_t(firstIndexSlot);
        parameters.nodeSlotOffset = int32_t(nodeSlotOffset);
        parameters.externalNodes = nodes;
        parameters.nodeCapacity = nodeCapacity;
        parameters.verbose = verbose;
        parameters.config = &config;
        // The build makes its records from the triangles' boxes without a list of them.
        return std::make_unique<BVH>(configPath, TriangleBoxSource(mScene->GetNodeTriangles(int(node))), count,
                                     parameters);
    }

    void MultiLevel::UploadDerivedRecords()
    {
        // Room for every entry and slot, the top-level tree's included: the
        // kernel then finds a tree's records at its own entries and slots.
        // Only the node trees' own are written here; the top-level tree's
        // wide nodes go with the tree, built after this.
        // One mapping for all of them: a scene of many small nodes would
        // otherwise wait on the device twice per node.
        const TriangleRecord* triangles = mScene->GetNodeTriangles(-1);
        mDerivedRecords.Reserve(*mContext, mTriangleTransforms, triangles, mTriangleCount, mLayout.GetIndexCount(),
                                mLayout.GetNodeCount());
        DerivedRecords::MappedRegion mapped(mDerivedRecords, mContext->GetQueue(), *mTriangleTransforms);
        for (uint32_t i = 0; i < mBottomLevels.size(); ++i)
            if (mBottomLevels[i])
            {
                const NodeRegion& region = mLayout.GetRegion(i);
                mapped.WriteTree(*mBottomLevels[i], region.rootSlot, region.firstIndex, triangles, 0);
            }
        mapped.Finish();
    }

    uint64_t MultiLevel::NodeSlotBound() const
    {
        // A tree over n triangles has at most 2n - 1 nodes; the layout
        // refuses totals past its limit once the trees are built.
        uint64_t slots = mLayout.GetTopLevelSlots();
        for (uint32_t i = 0; i < mBuiltNodeCount; ++i)
            if (const uint32_t triangles = mLayout.GetRegion(i).triangles)
                slots += 2 * uint64_t(triangles) - 1;
        return std::min<uint64_t>(std::max<uint64_t>(slots, MultiLevelLayout::kNodeSlotCapacity),
                                  MultiLevelLayout::kMostSlots);
    }

    std::unique_ptr<BVH> MultiLevel::BuildTopLevel(const std::vector<const BVH*>& nodeTrees, bool verbose)
    {
        std::vector<AABB> worldBoxes(mBuiltInstanceCount);
        for (uint32_t k = 0; k < mBuiltInstanceCount; ++k)
        {
            const uint32_t node = mScene->GetInstanceNode(k);
            const BVH* tree = nodeTrees[node];
            worldBoxes[k] = mInstances.Place(k, mLayout.GetRegion(node).rootSlot, mScene->GetInstanceTransform(k),
                                             tree ? &tree->GetBounds() : nullptr, verbose && k == 0);
            mInstances.SetEmission(k, mScene->GetInstanceEmission(k));
        }
        // Entries are instance numbers at the start of the shared array, the root at slot 0.
        BVH::Parameters parameters;
        parameters.externalIndices = mIndices.get();
        parameters.indexCapacity = mIndexCapacity;
        parameters.isTopLevel = true;
        parameters.verbose = verbose;
        if (!mTopLevelConfig)
            mTopLevelConfig = std::make_unique<Config>(kTopLevelConfig);
        parameters.config = mTopLevelConfig.get();
        auto tree = std::make_unique<BVH>(kTopLevelConfig, worldBoxes, mBuiltInstanceCount, parameters);
        mLayout.RequireTopLevelFits(tree->GetNodeCount());
        RequireTraversable(*tree, "the top-level tree");
        return tree;
    }

    MultiLevel::Rebuild MultiLevel::RebuildNode(uint32_t j, const RebuildRun& run,
                                                TriangleTestRecords& runRecords) const
    {
        const NodeRegion& region = mLayout.GetRegion(j);
        Rebuild rebuild;
        rebuild.tree =
            BuildNodeTree(j, kRefreshConfig, *mRefreshConfig, region.firstIndex, uint32_t(region.rootSlot), false);
        RequireTraversable(*rebuild.tree, "the rebuilt tree of node " + std::to_string(j));
        mLayout.RequireRebuildFits(j, rebuild.tree->GetNodeCount());
        // The node's own stretch of the run's records: rebuilds on other
        // threads write the other stretches.
        const TriangleRecord* triangles = mScene->GetNodeTriangles(int(j));
        const std::size_t count = std::size_t(mScene->GetNodeTriangleCount(int(j)));
        const std::size_t offset = std::size_t(mScene->GetNodeFirstTriangle(int(j)) - run.firstTriangle);
        ComputeTriangleTransforms(triangles, count, runRecords.transforms.data() + offset);
        ComputeTriangleCorners(triangles, count, runRecords.corners.data() + offset);
        rebuild.derived = DerivedRecords::OfTriangleTree(*rebuild.tree, region.rootSlot, region.firstIndex, runRecords,
                                                         run.firstTriangle);
        return rebuild;
    }

    std::vector<MultiLevel::Rebuild> MultiLevel::RebuildNodes(const RebuildPlan& plan,
                                                              std::vector<TriangleTestRecords>& runRecords)
    {
        // The trees write disjoint ranges of the index array, each rebuild
        // its own element of rebuilds.
        std::vector<Rebuild> rebuilds(plan.nodes.size());
        const std::size_t shares = RebuildThreads::Shares(ProcessorThreads(), plan.nodes.size(), plan.triangles);
        mRebuildThreads.Run(shares, plan.nodes.size(), [&](std::size_t r) {
            const std::size_t run = plan.runOfNode[r];
            rebuilds[r] = RebuildNode(plan.nodes[r], plan.runs[run], runRecords[run]);
        });
        return rebuilds;
    }

    void MultiLevel::Refresh()
    {
        // Everything is built and checked on the host first, so a refused
        // refresh leaves the device with the previous frame's trees.
        const uint32_t instances = uint32_t(mScene->GetInstanceCount());
        if (instances != mBuiltInstanceCount)
            throw std::logic_error("MultiLevel::Refresh: the scene has " + std::to_string(instances) +
                                   " instances, " + std::to_string(mBuiltInstanceCount) +
                                   " when the aggregate was built; instances created since are never traced: "
                                   "build a new Aggregate over the scene");

        // Rebuild the trees of Dynamic nodes in their own regions.
        std::vector<RefreshNode> nodes(mBuiltNodeCount);
        for (uint32_t j = 0; j < mBuiltNodeCount; ++j)
            nodes[j] = RefreshNode{IsDynamic(*mScene, j), mScene->GetNodeFirstTriangle(int(j)),
                                   mBottomLevels[j] ? uint32_t(mScene->GetNodeTriangleCount(int(j))) : 0};
        const RebuildPlan plan = PlanRebuilds(nodes);
        if (!plan.nodes.empty() && !mRefreshConfig)
            mRefreshConfig = std::make_unique<Config>(kRefreshConfig);
        std::vector<TriangleTestRecords> runRecords(plan.runs.size());
        for (std::size_t r = 0; r < plan.runs.size(); ++r)
        {
            runRecords[r].transforms.resize(plan.runs[r].triangleCount);
            runRecords[r].corners.resize(plan.runs[r].triangleCount);
        }
        std::vector<Rebuild> rebuilds = RebuildNodes(plan, runRecords);

        // Instances and the top-level tree, over the boxes of the trees just
        // rebuilt: a Dynamic node's triangles may have left last frame's box.
        std::vector<const BVH*> nodeTrees;
        for (const std::unique_ptr<BVH>& tree : mBottomLevels)
            nodeTrees.push_back(tree.get());
        for (std::size_t r = 0; r < rebuilds.size(); ++r)
            nodeTrees[plan.nodes[r]] = rebuilds[r].tree.get();
        std::unique_ptr<BVH> topLevel = BuildTopLevel(nodeTrees, false);
        const DerivedRecords::TreeRecords topLevelWide = DerivedRecords::OfInstanceTree(*topLevel);

        // Upload. The writes are queued without waiting and the queue is
        // drained once at the end: each blocking write costs a round trip to
        // the device's threads, and the in-order queue gives the same result.
        // The host arrays written from stay alive until the queue is drained,
        // also when a write fails.
        cl::CommandQueue& queue = mContext->GetQueue();
        QueueDrain uploaded(queue);
        for (std::size_t r = 0; r < plan.runs.size(); ++r)
            WriteTriangleTestRecords(queue, plan.runs[r].firstTriangle, runRecords[r], false);
        for (std::size_t r = 0; r < rebuilds.size(); ++r)
        {
            const uint32_t node = plan.nodes[r];
            // The replaced tree is no source of any queued write.
            mBottomLevels[node] = std::move(rebuilds[r].tree);
            const NodeRegion& region = mLayout.GetRegion(node);
            mLayout.SetUsedEntries(node, mBottomLevels[node]->GetIndexCount() - region.firstIndex);
            WriteNodes(*mBottomLevels[node], uint32_t(region.rootSlot), false);
            WriteTreeRecords(queue, node, rebuilds[r].derived);
        }
        // A run's index entries in one write, from its first region's first
        // entry to its last region's last used one. That also writes the
        // unused rest of the earlier regions (what the host array holds
        // there), which belongs to the same nodes and which no leaf names.
        for (const RebuildRun& run : plan.runs)
        {
            const NodeRegion& first = mLayout.GetRegion(run.firstNode);
            const NodeRegion& last = mLayout.GetRegion(run.firstNode + run.nodeCount - 1);
            WriteIndices(first.firstIndex, last.firstIndex + last.usedEntries - first.firstIndex, false);
        }
        mTopLevel = std::move(topLevel);
        // Records and top-level entries past the instance count never change
        // after construction, so only the ones in use are written again.
        queue.enqueueWriteBuffer(mInstanceBuffer, CL_FALSE, 0,
                                 std::size_t(mBuiltInstanceCount) * sizeof(InstanceRecord), mInstances.GetData());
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
        if (!mInstances.SetTextureCount(count))
            return;
        const InstanceRecord& first = mInstances[0];
        mContext->GetQueue().enqueueWriteBuffer(mInstanceBuffer, CL_TRUE, offsetof(InstanceRecord, mTextureCount),
                                                sizeof(first.mTextureCount), &first.mTextureCount);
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

    void MultiLevel::WriteTreeRecords(cl::CommandQueue& queue, uint32_t node,
                                      const DerivedRecords::TreeRecords& records)
    {
        const NodeRegion& region = mLayout.GetRegion(node);
        mDerivedRecords.Write(queue, *mTriangleTransforms, region.firstIndex, std::size_t(region.rootSlot), records,
                              false);
    }
}
