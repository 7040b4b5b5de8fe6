#pragma once

// Two-level aggregate: one BVH per scene node, built over the node's triangles
// in the node's own coordinates, under one top-level BVH over the instances'
// world boxes. Every tree lives in one shared device node buffer and one shared
// index array at fixed places:
//
//   node slots 0 .. 15,999 and index entries 0 .. 15,999   the top-level tree
//   node slots / index entries 16,000 onward                the node trees, in node order
//
// A Dynamic node reserves twice the slots and entries its first tree needed, so
// that Refresh can rebuild it in place every frame; Static nodes are built once.
// Each instance is one InstanceRecord naming its node tree's root and holding
// the inverse of its transformation, so "TraceMultiLevel" can carry a ray into
// the node's space.
//
// Every capacity is checked before anything is written; exceeding one raises
// std::length_error, and a tree deeper than the trace kernel's stack raises
// std::runtime_error; either leaves the device buffers as they were.

#include "Lumivex/Aggregates/Aggregate.h"
#include "Lumivex/Aggregates/DerivedRecords.h"
#include "Lumivex/Aggregates/InstanceRecord.h"
#include "Lumivex/Aggregates/TriangleTransform.h"
#include "Lumivex/Graph/AABB.h"

#include <CL/opencl.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace LumivexCore
{
    class BVH;
    class Context;
    class Scene;
    class WorkerThread;

    class MultiLevel : public Aggregate
    {
    public:
        static constexpr uint32_t kNodeSlotCapacity = 1000000;  // FlatBVHNodes in the shared node buffer
        static constexpr uint32_t kIndexCapacity = 1000000;     // int32 entries in the shared index array
        static constexpr uint32_t kInstanceCapacity = 16000;    // InstanceRecords in the instance buffer
        static constexpr uint32_t kTopLevelRegion = 16000;      // slots and entries reserved for the top-level tree

        // Builds every node tree with configPath and the top-level tree with
        // "MultiBVH_Toplevel.conf", and uploads them; ready to trace on return.
        // The scene and context must outlive the aggregate.
        MultiLevel(Context* context, Scene* scene, const std::string& configPath);
        ~MultiLevel() override;

        // Per frame: re-reads the triangles of Dynamic nodes and every instance
        // transformation, rebuilds those trees and the top-level tree in their
        // regions, and uploads them (blocking). With enough Dynamic triangles
        // the node trees are shared with a helper thread the aggregate starts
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
        // Kept with the instance records, where the kernel reads it, and
        // written to the device only when it changes (blocking).
        void SetTextureCount(int32_t count);
        int32_t GetTextureCount() const { return mTextureCount; }

        // Where one scene node's tree lives in the shared buffers.
        struct NodeRegion
        {
            std::unique_ptr<BVH> tree; // null for a node without triangles
            int32_t rootSlot = -1;     // node slot of the tree's root; -1 without a tree
            uint32_t slots = 0;        // node slots reserved
            uint32_t firstIndex = 0;   // first index entry
            int32_t indexCount = 0;    // entries reserved (construction) or used (after a rebuild)
        };

        // Layout bookkeeping, for tests and diagnostics.
        const NodeRegion& GetNodeRegion(uint32_t node) const { return mNodeRegions[node]; }
        uint32_t GetNodeCount() const { return mNodeCount; }
        uint32_t GetIndexCount() const { return mIndexCount; }
        const InstanceRecord& GetInstance(uint32_t k) const { return mInstances[k]; }
        const BVH& GetTopLevel() const { return *mTopLevel; }
        const BVH* GetBottomLevel(uint32_t node) const { return mNodeRegions[node].tree.get(); }
        const int32_t* GetIndices() const { return mIndices.get(); }

    private:
        // Dynamic nodes with consecutive numbers: their triangles, index
        // entries and node slots follow one another, so that the run's
        // triangle test records and index entries go to the device in one
        // write each. Every queued command costs a round trip to the device's
        // threads (about 40 us with 15 of them), far more than its bytes.
        struct DynamicRun
        {
            uint32_t firstNode = 0;
            uint32_t nodeCount = 0;
            int64_t firstTriangle = 0;     // scene number of the first node's first triangle
            TriangleTestRecords triangles; // of the run's triangles, in order
        };

        // A Dynamic node's tree, rebuilt on the host, with the derived
        // records the trace reads of it; its triangle test records go to its run.
        struct Rebuild
        {
            uint32_t node = 0;
            std::unique_ptr<BVH> tree;
            DerivedRecords::TreeRecords derived;
        };

        // MultiLevel Private Methods
        // The runs of the given Dynamic nodes (in node order), with room for their records.
        std::vector<DynamicRun> DynamicRuns(const std::vector<uint32_t>& nodes) const;
        Rebuild RebuildNode(uint32_t node, DynamicRun& run) const;
        // The rebuilt trees of the given nodes, in that order, each writing its
        // triangle test records into its run (runOfNode, parallel to nodes);
        // with enough triangles helper threads build shares of them beside the caller.
        std::vector<Rebuild> RebuildNodes(const std::vector<uint32_t>& nodes, const std::vector<DynamicRun*>& runOfNode,
                                          uint64_t triangles);
        void BuildNodeTrees(const std::string& configPath);
        std::unique_ptr<BVH> BuildNodeTree(uint32_t node, const std::string& configPath, uint32_t firstIndexSlot,
                                           uint32_t nodeSlotOffset, bool verbose) const;
        std::unique_ptr<BVH> BuildTopLevelTree(const std::vector<AABB>& worldBoxes, bool verbose);
        // Each node's tree: the rebuilt one where there is one, else the current one.
        std::vector<const BVH*> NodeTrees(const std::vector<Rebuild>& rebuilds) const;
        AABB UpdateInstance(uint32_t k, const std::vector<const BVH*>& nodeTrees, bool print);
        std::unique_ptr<BVH> BuildTopLevel(const std::vector<Rebuild>& rebuilds, bool verbose);
        void CheckTopLevel(const BVH& tree) const;
        // The entry tests and wide nodes of every node tree, at their entries and slots.
        void UploadDerivedRecords();
        // Without blocking: records must stay unchanged until the queue is drained.
        void WriteTreeRecords(cl::CommandQueue& queue, const NodeRegion& region,
                              const DerivedRecords::TreeRecords& records);
        // Blocking unless told otherwise; a non-blocking write's source must
        // stay unchanged until the queue is drained.
        void WriteNodes(const BVH& tree, uint32_t firstSlot, bool blocking = true);
        void WriteIndices(uint32_t first, uint32_t count, bool blocking = true);

        // MultiLevel Private Data
        std::unique_ptr<BVH> mTopLevel;                      // tree over the instances' world boxes
        std::unique_ptr<InstanceRecord[]> mInstances;         // contents of the instance buffer
        std::vector<NodeRegion> mNodeRegions;                 // one per scene node
        uint32_t mNodeCount = kTopLevelRegion;                // next free node slot
        std::unique_ptr<int32_t[]> mIndices;                  // the shared index array
        int32_t mIndexCapacity = kIndexCapacity;
        uint32_t mIndexCount = kTopLevelRegion;               // next free index entry
        cl::Buffer mNodeBuffer;                               // kNodeSlotCapacity FlatBVHNodes
        cl::Buffer mIndexBuffer;                              // kIndexCapacity int32
        cl::Buffer mInstanceBuffer;                           // kInstanceCapacity InstanceRecords
        DerivedRecords mDerivedRecords;                       // every tree's, at its entries and slots
        Context* mContext;                                    // not owned
        uint32_t mBuiltNodeCount = 0;                         // scene nodes that existed at construction
        uint32_t mBuiltInstanceCount = 0;                     // instances that existed at construction
        int32_t mTextureCount = 0;                            // what record 0 carries to "TraceMultiLevel"
        std::vector<std::unique_ptr<WorkerThread>> mWorkers;  // share the rebuilds; started when first needed
    };
}
