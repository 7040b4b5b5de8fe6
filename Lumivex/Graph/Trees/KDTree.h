#pragma once

// KD-tree over triangle boxes, split by the surface-area heuristic with a
// bonus for empty space, flattened into 8-byte KDNode records plus a list of
// triangle numbers. A triangle whose box straddles a split plane is listed in
// both children, so the list can be longer than the triangle count.
// Tuning values come from a configuration file:
//   KDTree.MaxPrimsInNode        largest leaf
//   KDTree.MaxRecursionDepth     depth limit, 0 for 8 + 1.3 log2(n)
//   KDTree.SAH.TraversalCost     cost of a traversal step (integer)
//   KDTree.SAH.IntersectCost     cost of a triangle test (integer)
//   KDTree.SAH.EmptyBonus        cost reduction for splits with an empty side (float)

#include "Lumivex/Graph/AABB.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace LumivexCore
{
    // Device record of one KD-tree node, 8 bytes. The child below the split is
    // always the next slot. Mirrored in Lumivex/Kernels/Records.cl.
    struct KDNode
    {
        union
        {
            float mSplitPosition; // interior: position of the split plane
            int32_t mFirstIndex;  // leaf: first entry of the index list (0 for an empty leaf)
        };
        uint32_t mFlags; // bits 0-1: split axis, 3 for a leaf; bits 2-31: interior: slot of the
                         // child above the split; leaf: entry count

        static constexpr uint32_t kLeafAxis = 3;
        bool IsLeaf() const { return (mFlags & 3u) == kLeafAxis; }
        uint32_t Axis() const { return mFlags & 3u; }
        uint32_t AboveChild() const { return mFlags >> 2; }
        uint32_t EntryCount() const { return mFlags >> 2; }
    };
    static_assert(sizeof(KDNode) == 8, "KDNode is an 8-byte device record");
    static_assert(offsetof(KDNode, mSplitPosition) == 0 && offsetof(KDNode, mFirstIndex) == 0 &&
                      offsetof(KDNode, mFlags) == 4,
                  "KDNode field offsets are fixed by the kernels");

    class KDTree
    {
    public:
        // Bounds of the configuration values. A leaf past a few dozen triangles
        // makes the tree pointless (see BVH::kLargestLeaf). The depth limit is
        // the builder's recursion depth; trees deeper than the traversal stack
        // are refused after the build anyway. Costs are small integers whose
        // ratio matters; the bound keeps cost x triangle count within 32 bits
        // up to four million triangles. The empty bonus is a fraction of the
        // cost.
        static constexpr int32_t kLargestLeaf = 255;
        static constexpr int32_t kDeepestLimit = 1000;
        static constexpr int32_t kHighestCost = 1000;

        // Builds over the boxes of a scene's triangles, in triangle order; a
        // box's position is its triangle number. Throws std::invalid_argument
        // for an empty list, std::runtime_error when a key is missing, of
        // another type or outside its bounds below (the message names the
        // file, the key and the bounds). threads: how many the build may run
        // on, its own included, 0 for every CPU the process may use; the tree
        // is the same for any number.
        KDTree(const std::string& configPath, const std::vector<AABB>& triangleBoxes, unsigned threads = 0);
        KDTree(const KDTree&) = delete;
        KDTree& operator=(const KDTree&) = delete;

        const AABB& GetBounds() const { return mBounds; }
        const KDNode* GetNodes() const { return mNodes.data(); }
        uint64_t GetNodeCount() const { return mNodes.size(); }
        const int32_t* GetIndices() const { return mIndices.data(); }
        uint64_t GetIndexCount() const { return mIndices.size(); }
        uint32_t GetMaxDepth() const { return mMaxDepth; }

    private:
        struct Build;
        // Build-time record: one end of a triangle's extent along an axis,
        // packed so that one integer comparison orders edges as the sweep
        // needs them (see KDTreeEdges.h).
        using SplitEdge = uint64_t;
        // Nodes and entries of one subtree, numbered from its own root and
        // first entry; a subtree built on a thread of its own is appended to
        // its parent's when done, renumbered.
        struct Output
        {
            std::vector<KDNode> nodes;
            std::vector<int32_t> indices;
        };
        struct SplitChoice
        {
            float cost;
            int axis;
            int64_t offset;
            size_t belowCount; // starts before the offset
            size_t aboveCount; // ends after it
        };

        void ReadConfig(const std::string& configPath);
        void BuildNode(Build& build, Output& out, uint64_t slot, const std::vector<int32_t>& triangles,
                       const AABB& box, uint32_t depth, uint32_t badRefines) const;
        // Builds the above child over `above` on a thread of its own while
        // the caller builds the below child into out, then appends it.
        void BuildChildrenApart(Build& build, Output& out, uint64_t slot, const std::vector<int32_t>& below,
                                const AABB& belowBox, const std::vector<int32_t>& above, const AABB& aboveBox,
                                uint32_t depth, uint32_t badRefines, int axis, float position) const;
        // root: the passes over the edges may run on the spare threads.
        SplitChoice FindSplit(Build& build, const std::vector<int32_t>& triangles, const AABB& box,
                              bool root) const;
        static void MakeLeaf(Output& out, uint64_t slot, const std::vector<int32_t>& triangles);

        AABB mBounds;
        std::vector<KDNode> mNodes;
        std::vector<int32_t> mIndices;
        uint32_t mMaxPrimsInNode = 0;
        uint32_t mMaxDepth = 0;
        uint32_t mTraversalCost = 0;
        uint32_t mIntersectCost = 0;
        float mEmptyBonus = 0.0f;
    };
}
