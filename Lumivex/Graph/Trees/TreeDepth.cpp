/*
 * Walks flattened binary trees from slot 0 to measure their depth, with one shared traversal that
 * each tree type feeds its own rule for finding children, and words the advice for a BVH that is
 * too deep.
 */
#include "Lumivex/Graph/Trees/TreeDepth.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace LumivexCore
{
    namespace
    {
        // Longest root-to-leaf path; children(node, slot) yields the two child slots of an interior node.
        template <typename Node, typename Children>
        uint32_t DeepestLeaf(const Node* nodes, uint64_t nodeCount, Children children)
        {
            // The loop reads slot 0 unconditionally, so an empty tree has to leave here.
            if (nodeCount == 0)
                return 0;
            uint32_t deepest = 0;
            // Pending slots sit on the heap, so a very deep tree cannot exhaust the call stack. A
            // root that is itself a leaf gives 0, a root over two leaves 1.
            std::vector<std::pair<int64_t, uint32_t>> pending = {{0, 0}};
            while (!pending.empty())
            {
                // Copied, not referenced, because the pop destroys the entry.
                const auto [slot, depth] = pending.back();
                pending.pop_back();
                const Node& node = nodes[slot];
                if (node.IsLeaf())
                {
                    deepest = std::max(deepest, depth);
                    continue;
                }
                const std::pair<int64_t, int64_t> next = children(node, slot);
                pending.push_back({next.first, depth + 1});
                pending.push_back({next.second, depth + 1});
            }
            return deepest;
        }
    }

    uint32_t BVHDepth(const FlatBVHNode* nodes, uint64_t nodeCount, int32_t nodeSlotOffset)
    {
        // With an offset of 100, a stored 105 means nodes[5]; the first child directly follows its
        // parent.
        return DeepestLeaf(nodes, nodeCount, [nodeSlotOffset](const FlatBVHNode& node, int64_t slot) {
            return std::pair<int64_t, int64_t>(slot + 1, int64_t(node.mOffset) - nodeSlotOffset);
        });
    }

    uint32_t KDTreeDepth(const KDNode* nodes, uint64_t nodeCount)
    {
        return DeepestLeaf(nodes, nodeCount, [](const KDNode& node, int64_t slot) {
            return std::pair<int64_t, int64_t>(slot + 1, int64_t(node.AboveChild()));
        });
    }

    std::string BVHDepthAdvice(const BVH& tree)
    {
        const std::string larger = "larger leaves (BVH.MaxPrimsInNode, now " +
                                   std::to_string(tree.GetMaxPrimsInNode()) + ")";
        // No split mode is left to suggest here, only the leaf size.
        if (tree.GetSplitMode() == BVH::EQUAL_COUNTS)
            return "allow " + larger;
        return std::string("the split mode in use is \"") + BVH::SplitModeName(tree.GetSplitMode()) +
               "\": use \"EQUAL_COUNTS\", which halves every node, or " + larger;
    }
}
