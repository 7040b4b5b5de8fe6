#pragma once

// Depth of flattened trees: the number of interior nodes on the longest path
// from the root, which bounds the traversal stack a trace kernel needs.

#include "Lumivex/Graph/Trees/BVH.h"
#include "Lumivex/Graph/Trees/KDTree.h"

#include <cstdint>
#include <string>

namespace LumivexCore
{
    // nodeSlotOffset: what the tree's stored second-child slots are offset by.
    uint32_t BVHDepth(const FlatBVHNode* nodes, uint64_t nodeCount, int32_t nodeSlotOffset);
    uint32_t KDTreeDepth(const KDNode* nodes, uint64_t nodeCount);

    // What to change when a BVH is too deep to trace: another split mode than
    // the one in use (EQUAL_COUNTS halves every node, so its trees never get
    // deep), or larger leaves.
    std::string BVHDepthAdvice(const BVH& tree);
}
