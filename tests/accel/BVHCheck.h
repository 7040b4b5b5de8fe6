/*
 * Recursive walk over the node array of a built tree, which recomputes each subtree's box from its
 * primitives and compares it with what the parent stored. On the way it counts how often each
 * primitive is listed and each slot is entered, and the two loops at the end turn those counts
 * into failures. The layout given to the check must be the one the tree was built with, since it
 * supplies the offsets and the sign convention to undo.
 */
#pragma once

// Structural check of a flattened BVH, shared by the builder tests: walks the
// flat nodes from the root and reports every broken invariant.

#include "Lumivex/Graph/Trees/BVH.h"
#include "Lumivex/Graph/Trees/TreeDepth.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace AccelTest
{
    // Parameters of a tree whose entries go to the caller's array (all of it
    // its capacity) from firstSlot on.
    inline LumivexCore::BVH::Parameters InArray(std::vector<int32_t>& indices, int32_t firstSlot = 0)
    {
        // The parameters keep a raw pointer into the vector, so the vector must not grow or die
        // while they are in use.
        LumivexCore::BVH::Parameters parameters;
        parameters.externalIndices = indices.data();
        parameters.indexCapacity = static_cast<int32_t>(indices.size());
        parameters.firstIndexSlot = firstSlot;
        return parameters;
    }

    // Touching borders count as inside and there is no tolerance: a stored box that is short by
    // one rounding step fails. The fourth component is ignored.
    inline bool Contains(const LumivexCore::AABB& outer, const LumivexCore::AABB& inner)
    {
        for (int axis = 0; axis < 3; ++axis)
            if (inner.mMin[axis] < outer.mMin[axis] || inner.mMax[axis] > outer.mMax[axis])
                return false;
        return true;
    }

    // Every primitive lands in exactly one leaf, every stored child box holds
    // its subtree, second-child slots carry the node-slot offset, leaf counts
    // carry the top-level sign, and every slot is reached exactly once.
    inline void ExpectValidBVH(const LumivexCore::BVH& tree, const std::vector<LumivexCore::AABB>& boxes,
                               const LumivexCore::BVH::Parameters& layout)
    {
        using LumivexCore::AABB;
        using LumivexCore::FlatBVHNode;
        const FlatBVHNode* nodes = tree.GetNodes();
        const int64_t nodeCount = static_cast<int64_t>(tree.GetNodeCount());
        const int32_t* indices = tree.GetIndices();
        const int64_t primitiveCount = static_cast<int64_t>(boxes.size());

        // The count runs from slot 0 of the array, not from the tree's first entry: one primitive
        // at first slot 42 gives 43.
        ASSERT_EQ(tree.GetIndexCount(), uint32_t(layout.firstIndexSlot + primitiveCount));
        EXPECT_EQ(tree.GetDepth(), LumivexCore::BVHDepth(nodes, tree.GetNodeCount(), layout.nodeSlotOffset))
            << "the depth measured while flattening is not the longest root-to-leaf path";
        std::vector<int> timesListed(boxes.size(), 0);
        std::vector<int> timesVisited(nodeCount, 0);
        AABB all = AABB::Empty();
        for (const AABB& box : boxes)
            all.Unite(box);
        // Containment both ways means equality, so bounds that are merely too large fail as well.
        EXPECT_TRUE(Contains(tree.GetBounds(), all) && Contains(all, tree.GetBounds()));

        // Returns the box of the primitives under a node.
        std::function<AABB(int64_t)> walk = [&](int64_t slot) -> AABB {
            AABB box = AABB::Empty();
            // A wild child slot is reported and ends this branch, before it could be used to read
            // outside the node array.
            if (slot < 0 || slot >= nodeCount)
            {
                ADD_FAILURE() << "slot " << slot << " outside the tree of " << nodeCount << " nodes";
                return box;
            }
            ++timesVisited[slot];
            const FlatBVHNode& node = nodes[slot];
            if (node.IsLeaf())
            {
                int32_t count = node.mCount;
                // Undoing the sign lets the entry loop below serve both kinds of tree. A leaf
                // whose sign is wrong gives a negative count, lists nothing, and so its primitives
                // are also reported as missing.
                if (layout.isTopLevel)
                {
                    EXPECT_LT(count, 0) << "top-level leaf at slot " << slot << " keeps a positive count";
                    count = -count;
                }
                else
                    EXPECT_GT(count, 0) << "leaf at slot " << slot << " has a negative count";
                EXPECT_GE(node.mOffset, layout.firstIndexSlot);
                EXPECT_LE(int64_t(node.mOffset) + count, layout.firstIndexSlot + primitiveCount);
                for (int32_t i = 0; i < count; ++i)
                {
                    // Entries are numbered from primitiveBase: with base 500, entry 503 is box 3.
                    // The leaf's own offset needs no such shift, as it indexes the whole array.
                    int64_t primitive = int64_t(indices[node.mOffset + i]) - layout.primitiveBase;
                    if (primitive < 0 || primitive >= primitiveCount)
                    {
                        ADD_FAILURE() << "entry " << indices[node.mOffset + i] << " names no primitive";
                        continue;
                    }
                    ++timesListed[primitive];
                    box.Unite(boxes[primitive]);
                }
                return box;
            }
            EXPECT_GE(node.mAxis, 0);
            EXPECT_LE(node.mAxis, 2);
            // With a node offset of 16000, a stored 16005 means slot 5 of this tree.
            const int64_t second = int64_t(node.mOffset) - layout.nodeSlotOffset;
            EXPECT_GT(second, slot + 1) << "second child must come after the first";
            AABB stored[2];
            // Each XY group holds min x, max x, min y, max y; the shared Z group holds min and max
            // of the first child, then of the second.
            stored[0] = {{node.mChild0XY.x, node.mChild0XY.z, node.mChildrenZ.x, 0},
                         {node.mChild0XY.y, node.mChild0XY.w, node.mChildrenZ.y, 0}};
            stored[1] = {{node.mChild1XY.x, node.mChild1XY.z, node.mChildrenZ.z, 0},
                         {node.mChild1XY.y, node.mChild1XY.w, node.mChildrenZ.w, 0}};
            const int64_t children[2] = {slot + 1, second};
            for (int c = 0; c < 2; ++c)
            {
                // The subtree box comes from the primitives themselves, so an error deep in the
                // tree cannot hide behind an equally wrong box higher up.
                AABB subtree = walk(children[c]);
                EXPECT_TRUE(Contains(stored[c], subtree)) << "child " << c << " of slot " << slot;
                box.Unite(subtree);
            }
            return box;
        };
        walk(0);

        // Stopping at the first wrong count keeps one misplaced range from flooding the output.
        for (int64_t i = 0; i < primitiveCount; ++i)
            if (timesListed[i] != 1)
            {
                ADD_FAILURE() << "primitive " << i << " is in " << timesListed[i] << " leaves";
                break;
            }
        for (int64_t slot = 0; slot < nodeCount; ++slot)
            if (timesVisited[slot] != 1)
            {
                ADD_FAILURE() << "slot " << slot << " reached " << timesVisited[slot] << " times";
                break;
            }
    }
}
