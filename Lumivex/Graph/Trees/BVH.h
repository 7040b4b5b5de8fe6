#pragma once

// Bounding volume hierarchy over a list of boxes, flattened depth first into
// FlatBVHNode records plus an array of int32 primitive numbers, ready for
// upload. The tuning values come from a configuration file:
//   BVH.MaxPrimsInNode    largest leaf
//   BVH.SplitMode         "EQUAL_COUNTS", "MIDDLE", "SAH", "SPLIT_SAH" or "HLBVH"
//   BVH.SAH.BucketCount   SAH buckets (SAH modes and the upper levels of HLBVH)
//
// One tree can live inside buffers shared with other trees: its entries go to
// the caller's index array from a given slot on, and every stored child slot
// is offset by the slot the caller gives the tree's root.

#include "Lumivex/Context/ZeroedHostBlock.h"
#include "Lumivex/Graph/AABB.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace LumivexCore
{
    class Config;

    // Device record of one BVH node, 64 bytes. A node's own box lives in its
    // parent; the root's box is not stored. The trace kernels walk the wide
    // nodes derived from these (WideBVH.h), not these records; why they are
    // uploaded all the same is told in Aggregates/DerivedRecords.h.
    struct alignas(16) FlatBVHNode
    {
        float4 mChild0XY;   // interior: (min.x, max.x, min.y, max.y) of the first child's box; leaf: unused (0)
        float4 mChild1XY;   // interior: the same for the second child; leaf: unused (0)
        float4 mChildrenZ;  // interior: (c0 min.z, c0 max.z, c1 min.z, c1 max.z); leaf: unused (0)
        int32_t mOffset;    // interior: slot of the second child (the first is the next slot); leaf: first index entry
        int32_t mCount;     // interior: 0; leaf: entry count, negated in a top-level tree
        int32_t mAxis;      // interior: split axis 0..2; leaf: unused (0)
        int32_t mUnused;

        bool IsLeaf() const { return mCount != 0; }
    };
    static_assert(sizeof(FlatBVHNode) == 64, "FlatBVHNode is a 64-byte device record");
    static_assert(offsetof(FlatBVHNode, mChild0XY) == 0 && offsetof(FlatBVHNode, mChild1XY) == 16 &&
                      offsetof(FlatBVHNode, mChildrenZ) == 32 && offsetof(FlatBVHNode, mOffset) == 48 &&
                      offsetof(FlatBVHNode, mCount) == 52 && offsetof(FlatBVHNode, mAxis) == 56,
                  "FlatBVHNode field offsets are those of the device record");

    class BVH
    {
    public:
        enum SplitMode : int32_t
        {
            EQUAL_COUNTS = 0, // median of the centroids along the largest axis
            MIDDLE = 1,       // midpoint of the centroid box, median when one side would be empty
            SAH = 2,          // binned surface-area heuristic over all three axes
            SPLIT_SAH = 3,    // same as SAH
            HLBVH = 4         // Morton-code treelets joined by a binned SAH
        };

        // Bounds of the configuration values. A leaf is searched triangle by
        // triangle: far past a few dozen the tree stops paying for itself, so
        // a larger value is a mistake (a mistyped or misread number), not a
        // choice. Buckets past a few dozen bought nothing measurable and each
        // one costs every binned node a pass; a huge count exhausts memory.
        static constexpr int32_t kLargestLeaf = 255;
        static constexpr int32_t kMostBuckets = 256;

        // Where a tree's entries and nodes go and how it reports, named at the
        // call rather than passed as a row of bare values.
        struct Parameters
        {
            // Entry of box i is primitiveBase + i.
            int32_t primitiveBase = 0;
            // With externalIndices, entries go to externalIndices[firstIndexSlot ..]
            // (which must fit in indexCapacity) and the array stays the caller's;
            // without, the tree owns an array of count entries starting at 0.
            int32_t* externalIndices = nullptr;
            int32_t indexCapacity = 0;
            int32_t firstIndexSlot = 0;
            // Slot of this tree's root in the caller's node buffer.
            int32_t nodeSlotOffset = 0;
            // Top-level trees store leaf counts negated.
            bool isTopLevel = false;
            // Verbose builds print progress and statistics.
            bool verbose = false;
            // The configuration already read from configPath, for callers
            // that build many trees from one file; null reads the file.
            const Config* config = nullptr;
            // Threads the build may run on, its own included; 0: every CPU
            // the process may use. The tree is the same for any number.
            unsigned threads = 0;
            // With externalNodes, the tree's nodes go to externalNodes[0 ..],
            // its root first, which holds nodeCapacity of them, and the array
            // stays the caller's (a processor device can read it in place);
            // without, the tree owns its nodes.
            FlatBVHNode* externalNodes = nullptr;
            uint64_t nodeCapacity = 0;
        };

        // Builds over boxes[0 .. count) as the parameters say.
        //
        // Throws std::invalid_argument for zero boxes, an index range that does
        // not fit, and std::runtime_error for an unknown split mode, a leaf
        // size that is no integer from 1 to kLargestLeaf, or (in a mode that
        // bins) a bucket count that is no integer from 2 to kMostBuckets.
        BVH(const std::string& configPath, const std::vector<AABB>& boxes, uint32_t count,
            const Parameters& parameters);
        // The same, releasing the boxes once the build has taken them in
        // (before the tree is built), so that they and the build's own
        // records are not held at once.
        BVH(const std::string& configPath, std::vector<AABB>&& boxes, uint32_t count, const Parameters& parameters);
        // Writes the boxes of primitives [first, last) to out[0 .. last - first);
        // called on the build's threads, for ranges that do not overlap.
        using BoxSource = std::function<void(size_t first, size_t last, AABB* out)>;
        // The same over the count boxes the source gives, without a list of
        // them: the build's records are made from them directly.
        BVH(const std::string& configPath, const BoxSource& boxes, uint32_t count, const Parameters& parameters);
        // The same with the parameters in their order above.
        BVH(const std::string& configPath, const std::vector<AABB>& boxes, uint32_t count, int32_t primitiveBase,
            int32_t* externalIndices, int32_t indexCapacity, int32_t firstIndexSlot, int32_t nodeSlotOffset,
            bool isTopLevel, bool verbose);
        ~BVH();
        BVH(const BVH&) = delete;
        BVH& operator=(const BVH&) = delete;

        const AABB& GetBounds() const { return mBounds; }
        const FlatBVHNode* GetNodes() const { return mNodes; }
        uint64_t GetNodeCount() const { return mNodeCount; }
        // Edges on the longest root-to-leaf path, measured while flattening, so
        // callers can check a traversal stack without walking the tree again.
        uint32_t GetDepth() const { return mDepth; }
        const int32_t* GetIndices() const { return mIndices; }
        // One past the last entry written (for a shared array: the next free entry).
        uint32_t GetIndexCount() const { return mIndexCount; }
        uint32_t GetIndexCapacity() const { return mIndexCapacity; }
        SplitMode GetSplitMode() const { return mSplitMode; }
        // The configuration's name of a split mode ("SAH" for SAH).
        static const char* SplitModeName(SplitMode mode);
        int32_t GetMaxPrimsInNode() const { return mMaxPrimsInNode; }
        uint32_t GetBucketsCount() const { return mBucketsCount; }
        bool IsTopLevel() const { return mIsTopLevel; }

        // Build-time records, defined in BVHBuild.h.
        struct PrimitiveInfo;
        struct BVHBuildNode;
        struct MortonPrimitive;
        struct LBVHTreelet;

    private:
        // available: how many boxes the source has; releasedBoxes: a list to
        // free once the records hold its boxes.
        BVH(const std::string& configPath, const BoxSource& boxes, uint32_t count, size_t available,
            const Parameters& parameters, std::vector<AABB>* releasedBoxes);
        class Builder;
        void ReadConfig(const std::string& configPath, const Config* given);
        // threads: 1 for a build whose nodes do not count their subtrees (HLBVH).
        void Flatten(const BVHBuildNode* root, uint64_t total, const Parameters& parameters, unsigned threads);
        // The subtree of root into slots [firstSlot, endSlot); returns its deepest leaf's depth.
        uint32_t FlattenSubtree(const BVHBuildNode* root, uint64_t firstSlot, uint64_t endSlot, uint32_t rootDepth,
                                int32_t nodeSlotOffset);
        static void WriteInterior(const BVHBuildNode& node, FlatBVHNode& flat, uint64_t secondSlot,
                                  int32_t nodeSlotOffset);

        AABB mBounds;
        bool mIsTopLevel;
        bool mVerbose;
        int32_t mMaxPrimsInNode = 0;
        SplitMode mSplitMode = SAH;
        bool mExternalIndices = false;
        int32_t* mIndices = nullptr;
        uint32_t mIndexCapacity = 0;
        uint32_t mIndexCount = 0;
        FlatBVHNode* mNodes = nullptr;
        // What mNodes and mIndices point into unless they are the caller's: page-aligned,
        // so that a processor device's buffers can use them in place.
        ZeroedHostBlock mNodeStore;
        ZeroedHostBlock mIndexStore;
        uint64_t mNodeCount = 0;
        uint32_t mDepth = 0;
        uint32_t mBucketsCount = 0;
    };
}
