#pragma once

// Two-level aggregate: one BVH per scene node, built over the node's triangles
// in the node's own coordinates, under one top-level BVH over the instances'
// world boxes. Every tree lives in one shared device node buffer and one
// shared index array at fixed places (MultiLevelLayout.h); Refresh rebuilds
// the trees of Dynamic nodes in place every frame (RebuildPlan.h,
// RebuildThreads.h), Static nodes are built once. Each instance is one
// InstanceRecord naming its node tree's root and holding the inverse of its
// transformation (InstanceRecords.h), so "TraceMultiLevel" can carry a ray
// into the node's space.
//
// Every capacity is checked before anything is written; exceeding one, or a
// tree deeper than the trace kernel's stack, raises std::length_error and
// leaves the device buffers as they were.

#include "Lumivex/Aggregates/Aggregate.h"
#include "Lumivex/Aggregates/DerivedRecords.h"
#include "Lumivex/Aggregates/InstanceRecords.h"
#include "Lumivex/Aggregates/MultiLevelLayout.h"
#include "Lumivex/Aggregates/RebuildThreads.h"
#include "Lumivex/Context/ZeroedHostBlock.h"
#include "Lumivex/Graph/AABB.h"

#include <CL/opencl.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace LumivexCore
{
    class BVH;
    struct FlatBVHNode;
    class Config;
    class Context;
    struct RebuildPlan;
    struct RebuildRun;
    class Scene;

    class MultiLevel : public Aggregate
    {
    public:
        // Builds every node tree with configPath and the top-level tree with
        // "MultiBVH_Toplevel.conf", and uploads them; ready to trace on return.
        // The scene and context must outlive the aggregate.
        MultiLevel(Context* context, Scene* scene, const std::string& configPath);
        ~MultiLevel() override;

        // Per frame: re-reads the triangles of Dynamic nodes and every instance
        // transformation, rebuilds those trees and the top-level tree in their
        // regions, and uploads them (blocking). With enough Dynamic triangles
        // the node trees are shared with helper threads the aggregate starts
        // on the first such refresh and keeps until it is destroyed.
        void Refresh() override;

        // The shared node and index buffers, then the instance buffer.
        cl_uint SetStructureArguments(cl::Kernel& kernel, cl_uint first) const;

        // For the trace dispatch.
        const cl::Buffer& GetNodeBuffer() const { return mNodeBuffer; }
        const cl::Buffer& GetIndexBuffer() const { return mIndexBuffer; }
        const cl::Buffer& GetInstanceBuffer() const { return mInstanceBuffer; }

        // The texture table's size, by which "TraceMultiLevel" bounds texture
        // ids (an id past the table would read past the rectangle buffer).
        // Kept in instance record 0, where the kernel reads it, and written
        // to the device only when it changes (blocking).
        void SetTextureCount(int32_t count);
        int32_t GetTextureCount() const { return mInstances.GetTextureCount(); }

        // Layout bookkeeping, for tests and diagnostics.
        const NodeRegion& GetNodeRegion(uint32_t node) const { return mLayout.GetRegion(node); }
        uint32_t GetNodeCount() const { return mLayout.GetNodeCount(); }
        uint32_t GetIndexCount() const { return mLayout.GetIndexCount(); }
        const InstanceRecord& GetInstance(uint32_t k) const { return mInstances[k]; }
        const BVH& GetTopLevel() const { return *mTopLevel; }
        const BVH* GetBottomLevel(uint32_t node) const { return mBottomLevels[node].get(); }
        const int32_t* GetIndices() const { return mIndices.get(); }

    private:
        // A Dynamic node's tree, rebuilt on the host, with the derived
        // records the trace reads of it; its triangle test records go to its
        // run's array.
        struct Rebuild
        {
            std::unique_ptr<BVH> tree;
            DerivedRecords::TreeRecords derived;
        };

        // MultiLevel Private Methods
        void BuildNodeTrees(const Config& config, const std::string& configPath);
        // nodes: where the tree's nodes go (room for nodeCapacity), null for a tree that owns them.
        std::unique_ptr<BVH> BuildNodeTree(uint32_t node, const std::string& configPath, const Config& config,
                                           uint32_t firstIndexSlot, uint32_t nodeSlotOffset, bool verbose,
                                           FlatBVHNode* nodes = nullptr, uint64_t nodeCapacity = 0) const;
        // The most node slots the trees built at construction can take (with the top-level region).
        uint64_t NodeSlotBound() const;
        // The entry tests and wide nodes of every node tree, at their entries and slots.
        void UploadDerivedRecords();

        // The rebuilt trees of the plan's nodes, in its order, each writing
        // the triangle test records of its node into its run's array
        // (runRecords, parallel to the plan's runs), on as many threads as
        // this process may run on, the nodes allow and the triangles repay.
        std::vector<Rebuild> RebuildNodes(const RebuildPlan& plan, std::vector<TriangleTestRecords>& runRecords);
        Rebuild RebuildNode(uint32_t node, const RebuildRun& run, TriangleTestRecords& runRecords) const;

        // Places every instance over its node's tree (the rebuilt one where
        // nodeTrees has one) and builds the top-level tree over their world
        // boxes; construction prints instance 0's corners.
        std::unique_ptr<BVH> BuildTopLevel(const std::vector<const BVH*>& nodeTrees, bool verbose);

        // Blocking unless told otherwise; a non-blocking write's source must
        // stay unchanged until the queue is drained.
        void WriteNodes(const BVH& tree, uint32_t firstSlot, bool blocking = true);
        void WriteIndices(uint32_t first, uint32_t count, bool blocking = true);
        // The tree's derived records at the node's region; without blocking.
        void WriteTreeRecords(cl::CommandQueue& queue, uint32_t node, const DerivedRecords::TreeRecords& records);

        // MultiLevel Private Data
        std::unique_ptr<BVH> mTopLevel;                    // tree over the instances' world boxes
        std::unique_ptr<Config> mTopLevelConfig;           // "MultiBVH_Toplevel.conf", read at construction
        std::unique_ptr<Config> mRefreshConfig;            // "MultiBVH.conf", read at the first rebuild
        InstanceRecords mInstances;                        // contents of the instance buffer
        std::vector<std::unique_ptr<BVH>> mBottomLevels;   // one per scene node; null for a node without triangles
        MultiLevelLayout mLayout;                          // the regions of the node trees in the shared buffers
        std::unique_ptr<int32_t[]> mIndices;               // the shared index array
        int32_t mIndexCapacity = 0;                        // entries of mIndices and mIndexBuffer (the layout's)
        ZeroedHostBlock mNodeSlots;                        // the node buffer's host memory; the construction's trees' nodes
        cl::Buffer mNodeBuffer;                            // the layout's node slot capacity of FlatBVHNodes, over mNodeSlots
        cl::Buffer mIndexBuffer;                           // mIndexCapacity int32
        cl::Buffer mInstanceBuffer;                        // the layout's instance capacity of InstanceRecords
        DerivedRecords mDerivedRecords;                    // every tree's, at its entries and slots
        Context* mContext;                                 // not owned
        uint32_t mBuiltNodeCount = 0;                      // scene nodes that existed at construction
        uint32_t mBuiltInstanceCount = 0;                  // instances that existed at construction
        RebuildThreads mRebuildThreads;                    // share the rebuilds; started when first needed
    };
}
