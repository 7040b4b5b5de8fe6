#include "Lumivex/Graph/Trees/WideBVH.h"

#include "Lumivex/Context/ParallelChunks.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>

namespace LumivexCore
{
    namespace
    {
        // Binary nodes per thread when a large tree is collapsed.
        constexpr size_t kBinaryNodesPerChunk = 65536;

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
            // nodes: the tree's records, the first (its root) at slot rootSlot;
            // wide nodes go to out from index `first` on, in the order made
            Collapser(const FlatBVHNode* nodes, int32_t rootSlot, WideBVHNode* out, size_t first)
                : mNodes(nodes), mRootSlot(rootSlot), mOut(out), mNext(first)
            {
            }

            // Writes the wide node over these binary children (one to four) and
            // those below it, depth first; returns its slot.
            int32_t Emit(ChildList children)
            {
                Open(children);
                const size_t index = mNext++;
                WideBVHNode node = {};
                for (int lane = 0; lane < 4; ++lane)
                {
                    node.mChild[lane] = 0;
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
                        node.mCount[lane] = std::abs(binary.mCount);
                    }
                    else
                    {
                        node.mChild[lane] = Emit(Children(child.slot));
                        node.mCount[lane] = 0;
                    }
                }
                mOut[index] = node;
                return mRootSlot + int32_t(index);
            }

            // How many wide nodes Emit(children) makes.
            size_t Count(ChildList children) const
            {
                Open(children);
                size_t made = 1;
                for (int lane = 0; lane < children.count; ++lane)
                    if (!Binary(children.child[lane].slot).IsLeaf())
                        made += Count(Children(children.child[lane].slot));
                return made;
            }

            // The wide node over these children once opened: which of them are
            // interior, for a caller that places their subtrees itself.
            ChildList Opened(ChildList children) const
            {
                Open(children);
                return children;
            }

            bool IsInterior(const BinaryChild& child) const { return !Binary(child.slot).IsLeaf(); }

            // The wide node over children whose interior lanes' subtrees
            // start at the given slots, written at index.
            void WriteNode(const ChildList& children, const int32_t* subtreeSlots, size_t index) const
            {
                WideBVHNode node = {};
                for (int lane = 0; lane < 4; ++lane)
                {
                    node.mChild[lane] = 0;
                    node.mCount[lane] = -1;
                }
                for (int lane = 0; lane < children.count; ++lane)
                {
                    const FlatBVHNode& binary = Binary(children.child[lane].slot);
                    SetBox(node, lane, children.child[lane].box);
                    node.mChild[lane] = binary.IsLeaf() ? binary.mOffset : subtreeSlots[lane];
                    node.mCount[lane] = binary.IsLeaf() ? std::abs(binary.mCount) : 0;
                }
                mOut[index] = node;
            }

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

        private:
            // With rootSlot 100, slot 103 is record 3 of mNodes.
            const FlatBVHNode& Binary(int32_t slot) const { return mNodes[slot - mRootSlot]; }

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
            WideBVHNode* mOut;
            size_t mNext;
        };
    }

    namespace
    {
        // The whole tree on the caller's thread: counted, then written.
        void CollapseInOnePass(const FlatBVHNode* nodes, int32_t rootSlot, const AABB& bounds,
                               const WideNodeRoom& room)
        {
            ChildList root;
            root.child[0] = {rootSlot, bounds};
            root.count = 1;
            WideBVHNode* out = room(Collapser(nodes, rootSlot, nullptr, 0).Count(root));
            Collapser(nodes, rootSlot, out, 0).Emit(root);
        }

        std::vector<WideBVHNode> InVector(const std::function<void(const WideNodeRoom&)>& build)
        {
            std::vector<WideBVHNode> wide;
            build([&wide](size_t count) {
                wide.resize(count);
                return wide.data();
            });
            return wide;
        }
    }

    std::vector<WideBVHNode> BuildWideBVH(const FlatBVHNode* nodes, int32_t rootSlot, const AABB& bounds)
    {
        return InVector([&](const WideNodeRoom& room) { CollapseInOnePass(nodes, rootSlot, bounds, room); });
    }

    std::vector<WideBVHNode> BuildWideBVH(const FlatBVHNode* nodes, uint64_t nodeCount, int32_t rootSlot,
                                          const AABB& bounds, unsigned threads)
    {
        return InVector(
            [&](const WideNodeRoom& room) { BuildWideBVH(nodes, nodeCount, rootSlot, bounds, room, threads); });
    }

    void BuildWideBVH(const FlatBVHNode* nodes, uint64_t nodeCount, int32_t rootSlot, const AABB& bounds,
                      const WideNodeRoom& room, unsigned threads)
    {
        const size_t chunks = ChunksFor(size_t(nodeCount), kBinaryNodesPerChunk, threads);
        if (chunks == 1)
            return CollapseInOnePass(nodes, rootSlot, bounds, room);

        // The wide nodes over binary subtrees of many nodes are placed here;
        // the smaller subtrees below them, each a run of consecutive wide
        // nodes, are counted and then written on all threads. A binary node's
        // subtree spans the slots up to its next sibling's, so its size is
        // known from the top down.
        const Collapser reader(nodes, rootSlot, nullptr, 0);
        const uint64_t largest = std::max<uint64_t>(nodeCount / (8 * chunks), 1);
        struct Top
        {
            ChildList children;     // opened
            int32_t subtreeRoot[4]; // per interior lane: index of its Top node, or -1 for a run (Run index in runs)
            int32_t run[4];
        };
        struct Run
        {
            int32_t binarySlot;
            size_t first = 0;
            size_t count = 0;
        };
        std::vector<Top> tops;
        std::vector<Run> runs;
        // Depth-first over the top nodes, in the order one pass makes them.
        std::function<int32_t(const ChildList&, int32_t)> place = [&](const ChildList& list, int32_t end) {
            const int32_t index = int32_t(tops.size());
            tops.push_back({reader.Opened(list), {-1, -1, -1, -1}, {-1, -1, -1, -1}});
            const ChildList opened = tops[size_t(index)].children;
            for (int lane = 0; lane < opened.count; ++lane)
            {
                const BinaryChild& child = opened.child[lane];
                if (!reader.IsInterior(child))
                    continue;
                // Lanes are in the binary tree's order, so a lane's subtree
                // ends where the next lane's begins (the last where the list's does).
                const int32_t childEnd = lane + 1 < opened.count ? opened.child[lane + 1].slot : end;
                if (uint64_t(childEnd - child.slot) > largest)
                {
                    const int32_t below = place(reader.Children(child.slot), childEnd);
                    tops[size_t(index)].subtreeRoot[lane] = below;
                }
                else
                {
                    tops[size_t(index)].run[lane] = int32_t(runs.size());
                    runs.push_back({child.slot});
                }
            }
            return index;
        };
        ChildList root;
        root.child[0] = {rootSlot, bounds};
        root.count = 1;
        place(root, rootSlot + int32_t(nodeCount));

        RunChunks(runs.size(), chunks, [&](size_t, size_t first, size_t last) {
            for (size_t r = first; r < last; ++r)
                runs[r].count = reader.Count(reader.Children(runs[r].binarySlot));
        });

        // Indices in the one-pass order: a top node, then each lane's subtree in turn.
        std::vector<size_t> topIndex(tops.size());
        size_t next = 0;
        std::function<void(int32_t)> number = [&](int32_t t) {
            topIndex[size_t(t)] = next++;
            const Top& top = tops[size_t(t)];
            for (int lane = 0; lane < top.children.count; ++lane)
                if (top.subtreeRoot[lane] >= 0)
                    number(top.subtreeRoot[lane]);
                else if (top.run[lane] >= 0)
                {
                    runs[size_t(top.run[lane])].first = next;
                    next += runs[size_t(top.run[lane])].count;
                }
        };
        number(0);

        WideBVHNode* const wide = room(next);
        const Collapser writer(nodes, rootSlot, wide, 0);
        for (size_t t = 0; t < tops.size(); ++t)
        {
            int32_t slots[4] = {0, 0, 0, 0};
            for (int lane = 0; lane < tops[t].children.count; ++lane)
                if (tops[t].subtreeRoot[lane] >= 0)
                    slots[lane] = rootSlot + int32_t(topIndex[size_t(tops[t].subtreeRoot[lane])]);
                else if (tops[t].run[lane] >= 0)
                    slots[lane] = rootSlot + int32_t(runs[size_t(tops[t].run[lane])].first);
            writer.WriteNode(tops[t].children, slots, topIndex[t]);
        }
        RunChunks(runs.size(), chunks, [&](size_t, size_t first, size_t last) {
            for (size_t r = first; r < last; ++r)
                Collapser(nodes, rootSlot, wide, runs[r].first).Emit(reader.Children(runs[r].binarySlot));
        });
    }
}
