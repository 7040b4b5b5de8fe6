#pragma once

// Where the trees of the two-level aggregate live in its shared device node
// buffer and index array, and the fixed capacities they keep:
//
//   node slots 0 .. 15,999 and index entries 0 .. 15,999   the top-level tree
//   node slots / index entries 16,000 onward                the node trees, in node order
//
// A Dynamic node reserves twice the slots and entries its first tree needed,
// so that its rebuilt trees can be written in place; Static nodes are built
// once. Each check comes before what it guards is written, and refuses with
// std::length_error naming what did not fit. Knows nothing of the device.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace LumivexCore
{
    // Where one scene node's tree lives in the shared buffers. A node without
    // triangles has no tree and an empty region; its instances name no root.
    struct NodeRegion
    {
        int32_t rootSlot = -1;        // node slot of the tree's root; -1 without a tree
        uint32_t slots = 0;           // node slots reserved
        uint32_t firstIndex = 0;      // first index entry
        uint32_t reservedEntries = 0; // index entries reserved
        uint32_t usedEntries = 0;     // of those, the ones the node's current tree fills
    };

    class MultiLevelLayout
    {
    public:
        static constexpr uint32_t kNodeSlotCapacity = 1000000; // FlatBVHNodes in the shared node buffer
        static constexpr uint32_t kIndexCapacity = 1000000;    // int32 entries in the shared index array
        static constexpr uint32_t kInstanceCapacity = 16000;   // InstanceRecords in the instance buffer
        static constexpr uint32_t kTopLevelRegion = 16000;     // slots and entries reserved for the top-level tree

        // Refuses more instances than the instance buffer holds.
        static void RequireInstancesFit(uint32_t instances);
        // Refuses a top-level tree of more nodes than its region holds.
        static void RequireTopLevelFits(uint64_t treeNodes);

        // Opens the region of the next scene node, after the regions so far:
        // its entries (one per triangle, twice that for a Dynamic node) are
        // reserved at once, because the node's tree is built straight into the
        // shared index array from the region's first entry on. Its tree's
        // root is to go to the next free slot; PlaceTree reserves the slots.
        const NodeRegion& OpenRegion(uint32_t triangles, bool dynamic);
        // Reserves the slots of the tree built into the region opened last:
        // its node count, twice that for a Dynamic node. Not called for a
        // node without triangles, whose region then keeps no root.
        void PlaceTree(uint64_t treeNodes, uint32_t usedEntries);

        // Refuses a rebuilt tree of the node with more nodes than its region holds.
        void RequireRebuildFits(uint32_t node, uint64_t treeNodes) const;
        // The rebuilt tree of the node fills usedEntries of its entries.
        void SetUsedEntries(uint32_t node, uint32_t usedEntries) { mRegions[node].usedEntries = usedEntries; }

        const NodeRegion& GetRegion(uint32_t node) const { return mRegions[node]; }
        size_t GetRegionCount() const { return mRegions.size(); }
        uint32_t GetNodeCount() const { return mNodeCount; }   // next free node slot
        uint32_t GetIndexCount() const { return mIndexCount; } // next free index entry

    private:
        std::vector<NodeRegion> mRegions; // one per scene node opened, in node order
        bool mLastDynamic = false;        // whether the region opened last is a Dynamic node's
        uint32_t mNodeCount = kTopLevelRegion;
        uint32_t mIndexCount = kTopLevelRegion;
    };
}
