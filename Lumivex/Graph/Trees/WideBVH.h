#pragma once

// A BVH of four children per node, derived at upload from a flattened binary
// BVH (FlatBVHNode records, root at slot 0): each node takes its binary
// node's two children and opens the larger interior ones until it holds four.
// A packet then tests four boxes per step instead of two, with fewer steps,
// stack entries and node fetches. Leaves are not nodes of their own: a leaf
// child names its run of index entries, exactly as the binary leaf did.

#include "Lumivex/Graph/AABB.h"
#include "Lumivex/Graph/Trees/BVH.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace LumivexCore
{
    // Device record of one node, 128 bytes; child i in lane i of every field
    // (mirrored in Lumivex/Kernels/Records.cl, walked by Lumivex/Kernels/WideWalk.cl).
    struct alignas(16) WideBVHNode
    {
        float4 mMinX, mMaxX, mMinY, mMaxY, mMinZ, mMaxZ; // the children's boxes
        int32_t mChild[4]; // interior child: its node's slot; leaf child: its first index entry
        int32_t mCount[4]; // leaf child: entry count (> 0); interior child: 0; no child: -1
    };
    static_assert(sizeof(WideBVHNode) == 128, "WideBVHNode is a 128-byte device record");
    static_assert(offsetof(WideBVHNode, mMinX) == 0 && offsetof(WideBVHNode, mMaxZ) == 80 &&
                      offsetof(WideBVHNode, mChild) == 96 && offsetof(WideBVHNode, mCount) == 112,
                  "WideBVHNode field offsets are fixed by the kernels");

    // The wide tree of a binary tree (leaf counts positive or negated) whose
    // records start with its root, at slot rootSlot of the buffer its child
    // slots refer to; bounds is the whole tree's box (the root's own box is
    // not stored, and a tree that is one leaf needs it). The wide tree has
    // fewer nodes than the binary one and numbers them from rootSlot on, its
    // root first: it fits in the binary tree's own range of slots.
    std::vector<WideBVHNode> BuildWideBVH(const FlatBVHNode* nodes, int32_t rootSlot, const AABB& bounds);
    // The same for a tree of nodeCount binary nodes, on as many threads (0:
    // every CPU the process may use) as its size repays; the same records.
    std::vector<WideBVHNode> BuildWideBVH(const FlatBVHNode* nodes, uint64_t nodeCount, int32_t rootSlot,
                                          const AABB& bounds, unsigned threads = 0);
    // The same records written where the caller wants them: once their count
    // is known, room(count) returns room for that many.
    using WideNodeRoom = std::function<WideBVHNode*(size_t count)>;
    void BuildWideBVH(const FlatBVHNode* nodes, uint64_t nodeCount, int32_t rootSlot, const AABB& bounds,
                      const WideNodeRoom& room, unsigned threads = 0);
}
