#pragma once

// Build-time side of the BVH: the host-only records and the builder that
// turns a list of PrimitiveInfo records into a tree of BVHBuildNodes. The
// BVH class reads the configuration before and flattens the tree after.
//
// A leaf's entries go to the index array at its first record's position, and
// nodes refer to their children by address, so subtrees can be built on
// different threads and the result is the same tree, node for node, wherever
// each node is stored. The recursive build reserves room for the most nodes a
// tree can have (2 n - 1, and the blocks its threads leave unfilled) as
// address space whose pages come as they are touched (ZeroedHostBlock), and
// hands it out in blocks, in order, as threads fill them (each thread a block
// of its own): only the pages of the nodes made are taken, about a quarter of
// the room with leaves of four. The linear build keeps one arena.

#include "Lumivex/Context/ZeroedHostBlock.h"
#include "Lumivex/Graph/Trees/BVH.h"
#include "Lumivex/Graph/Trees/SAHBinning.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <cstdint>
#include <cstring>
#include <vector>

namespace LumivexCore
{
    // One primitive as the build sorts it: its box, and in the w lane of
    // the box's minimum (which no builder reads as a coordinate) its number.
    // Half the bytes of a record with its centroid and number beside the
    // box: the build moves and reads these records over and over, and the
    // centroid costs two products and a sum to compute again.
    struct alignas(16) BVH::PrimitiveInfo
    {
        // Left unset: a build writes every record, on all its threads, and
        // zeroing them first would touch every page on one.
        PrimitiveInfo() {}

        AABB box;

        void Set(const AABB& primitiveBox, int32_t number)
        {
            box = primitiveBox;
            // Marked so that the lane is no subnormal float (slow in every
            // lane-wise operation on the box) for numbers below 2^30.
            const uint32_t bits = uint32_t(number) ^ kNumberMark;
            std::memcpy(&box.mMin.w, &bits, sizeof(bits));
        }
        // What the index array receives.
        int32_t Number() const
        {
            uint32_t bits;
            std::memcpy(&bits, &box.mMin.w, sizeof(bits));
            return int32_t(bits ^ kNumberMark);
        }
        // x, y and z are the box's centroid's, bit for bit.
        float4 Centroid() const { return box.Centroid(); }

    private:
        static constexpr uint32_t kNumberMark = 0x40000000u;
    };
    static_assert(sizeof(BVH::PrimitiveInfo) == 32, "a build record is its box alone");

    struct alignas(16) BVH::BVHBuildNode
    {
        AABB box;
        BVHBuildNode* children[2]; // null in a leaf
        int32_t axis;
        int32_t firstIndex;        // leaf: first entry of the index array
        int32_t count;             // 0 for an interior node; the leaf's entry count, negated at top level
        uint32_t subtreeNodes;     // nodes from here down, itself included (recursive builds), for flattening
    };

    struct BVH::MortonPrimitive
    {
        int32_t primitiveIndex; // position in the PrimitiveInfo list
        uint32_t mMortonCode;   // 30 bits: z, y, x interleaved from bit 2, 1, 0
    };

    struct BVH::LBVHTreelet
    {
        int32_t first;          // first MortonPrimitive of the treelet
        int32_t count;
        BVHBuildNode* nodes;    // the treelet's block of build nodes; its root is the first
    };

    class BVH::Builder
    {
    public:
        // Per-thread SAH scratch of the recursive build, sized once per build.
        struct Binner
        {
            SAHBins bins;                              // three axes
            // Four bytes per record of the node: its bucket on each axis (at
            // most kMostBuckets of them, so each fits a byte), and one unused.
            std::unique_ptr<uint8_t[]> recordBuckets;
            static_assert(BVH::kMostBuckets <= 256, "a record's bucket is kept in one byte");

            Binner(uint32_t bucketsCount, uint32_t recordCount)
                : bins(bucketsCount, 3), recordBuckets(new uint8_t[4 * size_t(recordCount)])
            {
            }
        };

        // The free end of the block of build nodes that one thread fills.
        struct NodeCursor
        {
            BVHBuildNode* next = nullptr;
            BVHBuildNode* end = nullptr;
        };

        // indices points at the entry that record 0's leaf position maps to;
        // firstIndexSlot is that entry's number in the caller's array.
        // threads: as many as the build may run on, 0 for every CPU the process may use.
        Builder(SplitMode mode, int32_t maxPrimsInNode, uint32_t bucketsCount, bool isTopLevel,
                std::vector<PrimitiveInfo>& records, int32_t* indices, int32_t firstIndexSlot, unsigned threads);

        // Both return the root and set total to the number of build nodes made.
        const BVHBuildNode* BuildRecursive(uint64_t& total);
        const BVHBuildNode* BuildLinear(uint64_t& total);

    private:
        uint64_t Recurse(uint32_t start, uint32_t end, BVHBuildNode*& made, Binner& binner, NodeCursor& cursor);
        // A node for a subtree of count records: from the cursor's block, or
        // from a new one no larger than such a subtree can use (2 count - 1).
        BVHBuildNode* NewNode(NodeCursor& cursor, uint32_t count);
        void MakeLeaf(BVHBuildNode& node, const AABB& box, uint32_t start, uint32_t end);
        uint32_t SplitEqualCounts(uint32_t start, uint32_t end, int axis);
        uint32_t SplitMiddle(uint32_t start, uint32_t end, int axis, const AABB& centroidBox);
        uint32_t SplitSAH(uint32_t start, uint32_t end, const AABB& box, const AABB& centroidBox, Binner& binner,
                          int& axis, int helpers);

        // Linear build.
        void ComputeMortonCodes(std::vector<MortonPrimitive>& morton) const;
        uint64_t EmitTreelet(const LBVHTreelet& treelet, const std::vector<MortonPrimitive>& morton);
        BVHBuildNode* Emit(const MortonPrimitive* run, uint32_t count, int bitIndex, BVHBuildNode*& nextNode,
                           uint64_t& created);
        BVHBuildNode* BuildUpper(std::vector<BVHBuildNode*>& roots, size_t start, size_t end, size_t& nextUpper,
                                 uint64_t& total, SAHBins& bins);

        bool ShouldSpawn(uint32_t count);

        // Work shared inside one large node: up to `wanted` spare threads
        // join the caller's; ReturnHelpers gives them back.
        int TakeHelpers(int wanted);
        void ReturnHelpers(int helpers) { mSpareThreads.fetch_add(helpers); }
        // body(chunk, first, last) over helpers + 1 consecutive chunks of
        // [start, end), chunk 0 on the caller's thread; rethrows a failure.
        template <class Body> void ForChunks(uint32_t start, uint32_t end, int helpers, Body body);
        void NodeBounds(uint32_t start, uint32_t end, int helpers, AABB& box, AABB& centroidBox);
        // A record into the bins of all three axes, its buckets into kept[0 .. 3).
        static void BinRecord(const BucketMapper& mapper, const PrimitiveInfo& record, SAHBins& bins, uint8_t* kept);
        void BinShared(uint32_t start, uint32_t end, const BucketMapper& mapper, Binner& binner, int helpers);
        uint32_t PartitionShared(uint32_t start, uint32_t end, const uint8_t* recordBuckets, int axis,
                                 uint32_t boundary, int helpers);

        SplitMode mMode;
        int32_t mMaxPrimsInNode;
        uint32_t mBucketsCount;
        bool mIsTopLevel;
        std::vector<PrimitiveInfo>& mRecords;
        int32_t* mIndices;
        int32_t mFirstIndexSlot;
        std::unique_ptr<BVHBuildNode[]> mArena; // linear build; every node is written when made
        // Recursive build: the room for its nodes and the first of them not yet handed out.
        ZeroedHostBlock mNodeRoom;
        size_t mNodeRoomSize = 0;
        std::atomic<size_t> mNodeRoomNext{0};
        const MortonPrimitive* mMortonBase = nullptr; // sorted list of the linear build
        std::atomic<int> mSpareThreads;
    };
}
