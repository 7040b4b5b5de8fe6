#pragma once

// Structural check of a four-wide BVH as the BVH trace kernels walk it
// (TraverseWideBVH in Lumivex/Renderer.cl), and of the entry tests its
// leaves are tested from; shared by the builder tests and the two-level
// layout tests. Reports every kind of broken invariant, the first few of
// them in full.

#include "BVHCheck.h"

#include "Lumivex/Aggregates/TriangleCorners.h"
#include "Lumivex/Aggregates/TriangleEntryTests.h"
#include "Lumivex/Aggregates/TriangleTransform.h"
#include "Lumivex/Graph/AABB.h"
#include "Lumivex/Graph/Trees/WideBVH.h"
#include "Lumivex/Trace/TraceLimits.h"
#include "Lumivex/Scene/TriangleRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace AccelTest
{
    // A wide tree among the records it may share a buffer with: its root at
    // slot firstSlot, its nodes within slots [firstSlot, firstSlot + slotCount);
    // nodes[i] is the record of slot firstSlot + i.
    struct WideTreeSlots
    {
        const LumivexCore::WideBVHNode* nodes;
        int32_t firstSlot;
        int32_t slotCount;
    };

    // The index entries a tree's leaves name, [first, end) of an array in
    // which entries[e] is entry e; value firstNamed + i names item i (a
    // triangle, or an instance of a top-level tree).
    struct NamedEntries
    {
        const int32_t* entries;
        int32_t first, end;
        int32_t firstNamed;
    };

    // Collects failures and reports the first few in full, then how many more.
    class FailureLog
    {
    public:
        explicit FailureLog(const char* what) : mWhat(what) {}
        ~FailureLog()
        {
            if (mCount > kShown)
                ADD_FAILURE() << mWhat << ": " << (mCount - kShown) << " more failures";
        }
        // Streams one failure's text; only the first kShown reach the test.
        class Line
        {
        public:
            explicit Line(bool shown) : mShown(shown) {}
            ~Line()
            {
                if (mShown)
                    ADD_FAILURE() << mText.str();
            }
            template <typename T> Line& operator<<(const T& value)
            {
                if (mShown)
                    mText << value;
                return *this;
            }

        private:
            bool mShown;
            std::ostringstream mText;
        };
        Line Fail() { return Line(++mCount <= kShown); }

    private:
        static constexpr int kShown = 8;
        const char* mWhat;
        int mCount = 0;
    };

    namespace WideCheckDetail
    {
        inline LumivexCore::AABB LaneBox(const LumivexCore::WideBVHNode& node, int lane)
        {
            const float* minX = &node.mMinX.x;
            const float* maxX = &node.mMaxX.x;
            const float* minY = &node.mMinY.x;
            const float* maxY = &node.mMaxY.x;
            const float* minZ = &node.mMinZ.x;
            const float* maxZ = &node.mMaxZ.x;
            return {{minX[lane], minY[lane], minZ[lane], 0}, {maxX[lane], maxY[lane], maxZ[lane], 0}};
        }

        class Walk
        {
        public:
            Walk(const WideTreeSlots& tree, const NamedEntries& entries, const std::vector<LumivexCore::AABB>& boxes)
                : mTree(tree), mEntries(entries), mBoxes(boxes), mLog("wide BVH"),
                  mSlotVisits(size_t(std::max(tree.slotCount, 0)), 0),
                  mEntryVisits(size_t(std::max(entries.end - entries.first, 0)), 0)
            {
            }

            int Run()
            {
                // The root's own box is stored nowhere: its children lie in the
                // box of everything the tree names.
                LumivexCore::AABB all = LumivexCore::AABB::Empty();
                for (int32_t e = mEntries.first; e < mEntries.end; ++e)
                    if (const LumivexCore::AABB* box = Named(e))
                        all.Unite(*box);
                Node(mTree.firstSlot, all, 1);
                for (int32_t e = mEntries.first; e < mEntries.end; ++e)
                    if (mEntryVisits[size_t(e - mEntries.first)] != 1)
                        mLog.Fail() << "entry " << e << " is named by " << mEntryVisits[size_t(e - mEntries.first)]
                                    << " leaves";
                // A wide node pushes up to three pending children per level.
                EXPECT_LE(mDepth, int(LumivexCore::kWideTraversalStackSize / 3))
                    << "wide levels deeper than the kernels' stack follows";
                return mNodes;
            }

        private:
            // The box of what entry e names; null (reported) when it names nothing.
            const LumivexCore::AABB* Named(int32_t e)
            {
                const int64_t item = int64_t(mEntries.entries[e]) - mEntries.firstNamed;
                if (item >= 0 && item < int64_t(mBoxes.size()))
                    return &mBoxes[size_t(item)];
                mLog.Fail() << "entry " << e << " holds " << mEntries.entries[e] << ", which names nothing";
                return nullptr;
            }

            // The node at slot, whose box is parentBox (its lane in its parent).
            void Node(int32_t slot, const LumivexCore::AABB& parentBox, int depth)
            {
                if (slot < mTree.firstSlot || int64_t(slot) >= int64_t(mTree.firstSlot) + mTree.slotCount)
                {
                    mLog.Fail() << "child slot " << slot << " outside the tree's slots " << mTree.firstSlot << " .. "
                                << mTree.firstSlot + mTree.slotCount - 1;
                    return;
                }
                if (++mSlotVisits[size_t(slot - mTree.firstSlot)] > 1)
                {
                    mLog.Fail() << "slot " << slot << " is reached twice";
                    return;
                }
                ++mNodes;
                mDepth = std::max(mDepth, depth);
                const LumivexCore::WideBVHNode& node = mTree.nodes[slot - mTree.firstSlot];
                int used = 0, interior = 0;
                for (int lane = 0; lane < 4; ++lane)
                {
                    const int32_t count = node.mCount[lane];
                    if (count == -1)
                        continue; // no child
                    ++used;
                    if (count < -1)
                    {
                        mLog.Fail() << "lane " << lane << " of slot " << slot << " has count " << count
                                    << ", neither a child nor none";
                        continue;
                    }
                    const LumivexCore::AABB box = LaneBox(node, lane);
                    if (!Contains(parentBox, box))
                        mLog.Fail() << "lane " << lane << " of slot " << slot << " is not inside its parent's box";
                    if (count == 0)
                    {
                        ++interior;
                        Node(node.mChild[lane], box, depth + 1);
                    }
                    else
                        Leaf(slot, lane, box, node.mChild[lane], count);
                }
                if (used == 0)
                    mLog.Fail() << "slot " << slot << " has no child";
                else if (used < 4 && interior > 0)
                    mLog.Fail() << "slot " << slot << " leaves lanes unused though it has interior children to open";
            }

            void Leaf(int32_t slot, int lane, const LumivexCore::AABB& box, int32_t first, int32_t count)
            {
                if (first < mEntries.first || int64_t(first) + count > mEntries.end)
                {
                    mLog.Fail() << "leaf lane " << lane << " of slot " << slot << " names entries " << first << " .. "
                                << int64_t(first) + count - 1 << ", outside the tree's " << mEntries.first << " .. "
                                << mEntries.end - 1;
                    return;
                }
                for (int32_t e = first; e < first + count; ++e)
                {
                    ++mEntryVisits[size_t(e - mEntries.first)];
                    const LumivexCore::AABB* named = Named(e);
                    if (named && !Contains(box, *named))
                        mLog.Fail() << "leaf lane " << lane << " of slot " << slot << " does not hold the box of entry "
                                    << e << " (" << mEntries.entries[e] << ")";
                }
            }

            const WideTreeSlots& mTree;
            const NamedEntries& mEntries;
            const std::vector<LumivexCore::AABB>& mBoxes;
            FailureLog mLog;
            std::vector<int> mSlotVisits;
            std::vector<int> mEntryVisits;
            int mNodes = 0;
            int mDepth = 0;
        };
    }

    // Every entry of `entries` is named by exactly one leaf, leaves name
    // entries of the tree only and every child slot lies in the tree's slots,
    // no slot is reached twice, lanes without a child say so (count -1; a leaf
    // counts its entries, an interior child 0), a node leaves a lane unused
    // only when all its children are leaves, every lane's box lies inside its
    // parent's and a leaf's holds the boxes of what its entries name
    // (namedBoxes[value - entries.firstNamed]). Returns the nodes reached.
    inline int ExpectValidWideBVH(const WideTreeSlots& tree, const NamedEntries& entries,
                                  const std::vector<LumivexCore::AABB>& namedBoxes)
    {
        return WideCheckDetail::Walk(tree, entries, namedBoxes).Run();
    }

    // Each entry's test (tests[i] that of entry entries.first + i) holds, bit
    // for bit, the plane row of its triangle's own transform and the
    // triangle's own corners; value entries.firstNamed + i names triangles[i].
    inline void ExpectEntryTestsOfTheirTriangles(const LumivexCore::TriangleEntryTest* tests,
                                                 const NamedEntries& entries,
                                                 const std::vector<LumivexCore::TriangleRecord>& triangles)
    {
        FailureLog log("entry tests");
        for (int32_t e = entries.first; e < entries.end; ++e)
        {
            const int64_t t = int64_t(entries.entries[e]) - entries.firstNamed;
            if (t < 0 || t >= int64_t(triangles.size()))
            {
                log.Fail() << "entry " << e << " holds " << entries.entries[e] << ", which names no triangle";
                continue;
            }
            const LumivexCore::float4* p = triangles[size_t(t)].positions;
            const LumivexCore::TriangleTransform transform = LumivexCore::ComputeTriangleTransform(p[0], p[1], p[2]);
            const LumivexCore::TriangleCorners corners = LumivexCore::ComputeTriangleCorners(p[0], p[1], p[2]);
            const LumivexCore::TriangleEntryTest& test = tests[e - entries.first];
            if (std::memcmp(&test.plane, &transform.row2, sizeof(test.plane)) != 0)
                log.Fail() << "entry " << e << " (triangle " << entries.entries[e]
                           << ") does not hold its triangle's plane row";
            if (std::memcmp(test.corners, corners.corners, sizeof(test.corners)) != 0)
                log.Fail() << "entry " << e << " (triangle " << entries.entries[e]
                           << ") does not hold its triangle's corners";
        }
    }

    // Boxes of triangles, in order.
    inline std::vector<LumivexCore::AABB> BoxesOf(const std::vector<LumivexCore::TriangleRecord>& triangles)
    {
        std::vector<LumivexCore::AABB> boxes;
        boxes.reserve(triangles.size());
        for (const LumivexCore::TriangleRecord& t : triangles)
            boxes.push_back(LumivexCore::AABB::OfTriangle(t.positions[0], t.positions[1], t.positions[2]));
        return boxes;
    }
}
