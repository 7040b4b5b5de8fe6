#pragma once

// Where the trees of the two-level aggregate live in its shared device node
// buffer and index array, and how large those and the instance buffer are:
//
//   node slots 0 .. T - 1 and index entries 0 .. E - 1   the top-level tree
//   the slots and entries after those                  the node trees, in node order
//
// Everything is sized from the counts at construction: a tree over n entries
// has at most 2n - 1 nodes, so the top-level region holds T = 2k - 1 slots
// for k instances wherever they stand (and E = k entries), and a Dynamic
// node of n triangles reserves 2n - 1 slots, room for any rebuilt tree (and,
// as before, two entries per triangle). Static nodes are built once and keep
// their tree's node count. The top-level region, the buffers and the instance
// buffer are never smaller than kTopLevelRegion, kNodeSlotCapacity,
// kIndexCapacity and kInstanceCapacity, so node trees start at slot and entry
// 16,000 in any scene of up to 8,000 instances. Slots and entries are int32 in
// the device records, which bounds the totals; each check comes before what
// it guards is written, and refuses with std::length_error naming what did
// not fit. Knows nothing of the device.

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
        uint32_t triangles = 0;       // the node's triangles
        bool dynamic = false;         // rebuilt on Refresh
    };

    class MultiLevelLayout
    {
    public:
        static constexpr uint32_t kNodeSlotCapacity = 1000000; // least FlatBVHNodes in the shared node buffer
        static constexpr uint32_t kIndexCapacity = 1000000;    // least int32 entries in the shared index array
        static constexpr uint32_t kInstanceCapacity = 16000;   // least InstanceRecords in the instance buffer
        static constexpr uint32_t kTopLevelRegion = 16000;     // least slots and entries of the top-level tree
        static constexpr uint32_t kMostSlots = 2147483647;     // slots and entries are int32 in the records
        static constexpr uint32_t kMostInstances = (kMostSlots + 1) / 2; // their top-level tree fits in kMostSlots

        // The top-level region for `instances` instances; node regions follow.
        explicit MultiLevelLayout(uint32_t instances = 0);

        // Refuses more instances than any top-level tree over them could hold.
        static void RequireInstancesFit(uint64_t instances);
        // Refuses a top-level tree of more nodes than its region holds (a
        // guard: a tree over the instances the region was sized for fits).
        void RequireTopLevelFits(uint64_t treeNodes) const;

        // Opens the region of the next scene node, after the regions so far:
        // its entries (one per triangle, twice that for a Dynamic node) are
        // reserved at once, because the node's tree is built straight into the
        // shared index array from the region's first entry on.
        const NodeRegion& OpenRegion(uint32_t triangles, bool dynamic);
        // Reserves the slots of the next region with triangles that has no
        // tree yet: its tree's node count, 2n - 1 for a Dynamic node of n
        // triangles. Regions get their slots in node order, so all regions
        // may be opened first (to size the index array) and placed after.
        void PlaceTree(uint64_t treeNodes, uint32_t usedEntries);

        // Refuses a rebuilt tree of the node with more nodes than its region holds.
        void RequireRebuildFits(uint32_t node, uint64_t treeNodes) const;
        // The rebuilt tree of the node fills usedEntries of its entries.
        void SetUsedEntries(uint32_t node, uint32_t usedEntries) { mRegions[node].usedEntries = usedEntries; }

        const NodeRegion& GetRegion(uint32_t node) const { return mRegions[node]; }
        size_t GetRegionCount() const { return mRegions.size(); }
        uint32_t GetTopLevelSlots() const { return mTopLevelSlots; }
        uint32_t GetNodeCount() const { return mNodeCount; }   // next free node slot
        uint32_t GetIndexCount() const { return mIndexCount; } // next free index entry

        // Sizes of the device buffers and of the host index array: what the
        // regions take, never less than the least capacities above.
        uint32_t GetNodeSlotCapacity() const;
        uint32_t GetIndexCapacity() const;
        uint32_t GetInstanceCapacity() const;

    private:
        std::vector<NodeRegion> mRegions; // one per scene node opened, in node order
        size_t mNextToPlace = 0;          // first region whose tree may still be placed
        uint32_t mInstances = 0;
        uint32_t mTopLevelSlots = kTopLevelRegion;
        uint32_t mNodeCount = kTopLevelRegion;
        uint32_t mIndexCount = kTopLevelRegion;
    };
}
