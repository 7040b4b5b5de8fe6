/*
 * Collapses a binary BVH into four-wide nodes by recursion from the root. Emit takes a short list
 * of binary children, lets Open widen it, then writes one wide node and calls itself for each
 * child that is still interior. Slots passed around are buffer slots, counted from rootSlot, while
 * both record arrays are indexed from 0; Binary and the return value of Emit convert between the
 * two. The finished nodes gather in the collapser and are moved out once at the end.
 */
#include "Lumivex/Graph/Trees/WideBVH.h"

#include <cstdlib>
#include <utility>

namespace LumivexCore
{
    namespace
    {
        // A child as the binary tree gives it: its node's slot and its box.
        struct BinaryChild
        {
            int32_t slot;
            AABB box;
        };

        // A binary node stores its children's boxes, not its own. The XY fields hold min x, max x,
        // min y, max y; the shared Z field holds min and max of child 0, then of child 1.
        AABB ChildBox(const FlatBVHNode& node, int child)
        {
            const float4& xy = child == 0 ? node.mChild0XY : node.mChild1XY;
            const float minZ = child == 0 ? node.mChildrenZ.x : node.mChildrenZ.z;
            const float maxZ = child == 0 ? node.mChildrenZ.y : node.mChildrenZ.w;
            return {{xy.x, xy.z, minZ, 0.0f}, {xy.y, xy.w, maxZ, 0.0f}};
        }

        // One to four children of a wide node, in the binary tree's order.
        struct ChildList
        {
            BinaryChild child[4];
            int count = 0;
        };

        class Collapser
        {
        public:
            // nodes: the tree's records, the first (its root) at slot rootSlot
            Collapser(const FlatBVHNode* nodes, int32_t rootSlot) : mNodes(nodes), mRootSlot(rootSlot) {}

            // Appends the wide node over these binary children (one to four) and
            // those below it; returns its slot.
            int32_t Emit(ChildList children)
            {
                // The list is a by-value copy, so it can be widened here. For the root call it
                // turns the single root entry into up to four descendants; a root that is a leaf
                // stays alone in lane 0.
                Open(children);
                const size_t index = mWide.size();
                // The slot is claimed before the recursion so that a parent precedes its
                // descendants and the root gets index 0. The node itself is filled in a local and
                // stored last, because nested calls grow mWide and may move its elements.
                mWide.emplace_back();
                WideBVHNode node = {};
                for (int lane = 0; lane < 4; ++lane)
                {
                    node.mChild[lane] = 0;
                    // Lanes past the child count keep -1, which marks them as having no child; 0
                    // would read as an interior child.
                    node.mCount[lane] = -1;
                }
                for (int lane = 0; lane < children.count; ++lane)
                {
                    const BinaryChild& child = children.child[lane];
                    const FlatBVHNode& binary = Binary(child.slot);
                    SetBox(node, lane, child.box);
                    if (binary.IsLeaf())
                    {
                        node.mChild[lane] = binary.mOffset;
                        // Leaf counts may be stored negated in the binary tree; the wide record
                        // needs them positive to tell a leaf from the other two cases.
                        node.mCount[lane] = std::abs(binary.mCount);
                    }
                    else
                    {
                        node.mChild[lane] = Emit(Children(child.slot));
                        node.mCount[lane] = 0;
                    }
                }
                mWide[index] = node;
                return mRootSlot + int32_t(index);
            }

            std::vector<WideBVHNode> Take() { return std::move(mWide); }

        private:
            // With rootSlot 100, slot 103 is record 3 of mNodes.
            const FlatBVHNode& Binary(int32_t slot) const { return mNodes[slot - mRootSlot]; }

            // Call only for an interior node: a leaf's mOffset is an index entry, not a slot.
            ChildList Children(int32_t slot) const
            {
                const FlatBVHNode& node = Binary(slot);
                ChildList children;
                children.child[0] = {slot + 1, ChildBox(node, 0)};
                children.child[1] = {node.mOffset, ChildBox(node, 1)};
                children.count = 2;
                return children;
            }

            // Replaces the interior child of largest surface with its two
            // children until there are four or only leaves.
            void Open(ChildList& children) const
            {
                while (children.count < 4)
                {
                    int widest = -1;
                    // Below any real area, so an interior child with a flat box of area 0 can
                    // still be opened. The strict comparison keeps the first of equal areas.
                    float widestArea = -1.0f;
                    for (int k = 0; k < children.count; ++k)
                    {
                        const float area = children.child[k].box.SurfaceArea();
                        if (!Binary(children.child[k].slot).IsLeaf() && area > widestArea)
                            widest = k, widestArea = area;
                    }
                    if (widest < 0)
                        return;
                    // Its two children take its place, in order
                    const ChildList opened = Children(children.child[widest].slot);
                    // Shifts from the end so no entry is overwritten before it is copied. With
                    // three children and widest 0, entry 2 moves to 3 and 1 to 2, leaving 0 and 1
                    // for the opened pair.
                    for (int k = children.count; k > widest + 1; --k)
                        children.child[k] = children.child[k - 1];
                    children.child[widest] = opened.child[0];
                    children.child[widest + 1] = opened.child[1];
                    ++children.count;
                }
            }

            static void SetBox(WideBVHNode& node, int lane, const AABB& box)
            {
                float* minX = &node.mMinX.x;
                float* maxX = &node.mMaxX.x;
                float* minY = &node.mMinY.x;
                float* maxY = &node.mMaxY.x;
                float* minZ = &node.mMinZ.x;
                float* maxZ = &node.mMaxZ.x;
                minX[lane] = box.mMin.x, maxX[lane] = box.mMax.x;
                minY[lane] = box.mMin.y, maxY[lane] = box.mMax.y;
                minZ[lane] = box.mMin.z, maxZ[lane] = box.mMax.z;
            }

            const FlatBVHNode* mNodes;
            int32_t mRootSlot;
            std::vector<WideBVHNode> mWide;
        };
    }

    std::vector<WideBVHNode> BuildWideBVH(const FlatBVHNode* nodes, int32_t rootSlot, const AABB& bounds)
    {
        Collapser collapser(nodes, rootSlot);
        ChildList root;
        // The root's box comes from the caller, as no binary record holds it; it reaches the
        // output only when the root is a leaf.
        root.child[0] = {rootSlot, bounds};
        root.count = 1;
        collapser.Emit(root);
        return collapser.Take();
    }
}
