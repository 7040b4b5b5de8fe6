// Top-down build of the EQUAL_COUNTS, MIDDLE, SAH and SPLIT_SAH modes.

#include "Lumivex/Graph/Trees/BVHBuild.h"

#include "Lumivex/Context/ParallelChunks.h"
#include "Lumivex/Context/ProcessorThreads.h"

#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace LumivexCore
{
    namespace
    {
        // Subtrees smaller than this are not worth a thread of their own.
        constexpr uint32_t kParallelThreshold = 16384;
        // A node shares its own work out in chunks of at least this many records.
        constexpr uint32_t kRecordsPerChunk = 65536;
        // Build nodes a thread takes at a time: large enough that threads
        // rarely meet on the counter, small enough that what a thread leaves
        // unfilled is little beside the nodes it made.
        constexpr size_t kNodesPerBlock = 1024;
    }

    void BVH::Builder::BinRecord(const BucketMapper& mapper, const PrimitiveInfo& record, SAHBins& bins,
                                 uint8_t* kept)
    {
        uint32_t bucket[4];
        mapper.Map(record.Centroid(), bucket);
        bins.AddToAllAxes(bucket, record.box);
        for (int axis = 0; axis < 3; ++axis)
            kept[axis] = uint8_t(bucket[axis]);
    }

    BVH::Builder::Builder(SplitMode mode, int32_t maxPrimsInNode, uint32_t bucketsCount, bool isTopLevel,
                          std::vector<PrimitiveInfo>& records, int32_t* indices, int32_t firstIndexSlot,
                          unsigned threads)
        : mMode(mode), mMaxPrimsInNode(maxPrimsInNode), mBucketsCount(bucketsCount), mIsTopLevel(isTopLevel),
          mRecords(records), mIndices(indices), mFirstIndexSlot(firstIndexSlot),
          mSpareThreads(int(threads > 0 ? threads : ProcessorThreads()) - 1)
    {
    }

    const BVH::BVHBuildNode* BVH::Builder::BuildRecursive(uint64_t& total)
    {
        const uint32_t count = static_cast<uint32_t>(mRecords.size());
        // Beside the most nodes a tree can have, every thread's unfilled
        // block: a subtree gets a thread of its own only where both sides hold
        // kParallelThreshold records, which happens fewer than
        // count / kParallelThreshold times. One thread alone never needs
        // more than 2 count - 1: a block is no larger than its subtree's bound.
        const size_t threadBlocks = count >= 2 * kParallelThreshold ? count / kParallelThreshold + 1 : 0;
        mNodeRoomSize = 2 * size_t(count) - 1 + threadBlocks * kNodesPerBlock;
        mNodeRoom = ZeroedHostBlock(mNodeRoomSize * sizeof(BVHBuildNode));
        Binner binner(std::max(mBucketsCount, 2u), count);
        NodeCursor cursor;
        BVHBuildNode* root = nullptr;
        total = Recurse(0, count, root, binner, cursor);
        return root;
    }

    BVH::BVHBuildNode* BVH::Builder::NewNode(NodeCursor& cursor, uint32_t count)
    {
        if (cursor.next == cursor.end)
        {
            const size_t size = std::min(kNodesPerBlock, 2 * size_t(count) - 1);
            const size_t first = mNodeRoomNext.fetch_add(size);
            if (first + size > mNodeRoomSize)
                throw std::logic_error("BVH: the build's nodes overran the " + std::to_string(mNodeRoomSize) +
                                       " reserved for them");
            cursor.next = static_cast<BVHBuildNode*>(mNodeRoom.Get()) + first;
            cursor.end = cursor.next + size;
        }
        return new (cursor.next++) BVHBuildNode; // default-initialised: Recurse writes every member
    }

    bool BVH::Builder::ShouldSpawn(uint32_t count)
    {
        return count >= kParallelThreshold && TakeSpareThread(mSpareThreads);
    }

    int BVH::Builder::TakeHelpers(int wanted) { return TakeSpareThreads(mSpareThreads, wanted); }

    template <class Body> void BVH::Builder::ForChunks(uint32_t start, uint32_t end, int helpers, Body body)
    {
        RunChunks(end - start, size_t(helpers) + 1, [&](size_t chunk, size_t first, size_t last) {
            body(uint32_t(chunk), start + uint32_t(first), start + uint32_t(last));
        });
    }

    void BVH::Builder::NodeBounds(uint32_t start, uint32_t end, int helpers, AABB& box, AABB& centroidBox)
    {
        // Each chunk's unions, then united in chunk order: the same bits as
        // one pass, down to which of two equal zeros a bound keeps.
        std::vector<AABB> boxes(size_t(helpers) + 1, AABB::Empty());
        std::vector<AABB> centroids(size_t(helpers) + 1, AABB::Empty());
        ForChunks(start, end, helpers, [&](uint32_t chunk, uint32_t first, uint32_t last) {
            AABB b = AABB::Empty();
            AABB c = AABB::Empty();
            for (uint32_t i = first; i < last; ++i)
            {
                b.Unite(mRecords[i].box);
                c.Unite(mRecords[i].Centroid());
            }
            boxes[chunk] = b;
            centroids[chunk] = c;
        });
        box = AABB::Empty();
        centroidBox = AABB::Empty();
        for (size_t c = 0; c < boxes.size(); ++c)
        {
            box.Unite(boxes[c]);
            centroidBox.Unite(centroids[c]);
        }
    }

    void BVH::Builder::BinShared(uint32_t start, uint32_t end, const BucketMapper& mapper, Binner& binner,
                                 int helpers)
    {
        // Chunk 0 fills the node's own bins, the others bins of their own,
        // merged in chunk order; every record's buckets are kept as in one pass.
        std::vector<std::unique_ptr<SAHBins>> own(size_t(helpers) + 1);
        for (size_t c = 1; c < own.size(); ++c)
            own[c] = std::make_unique<SAHBins>(std::max(mBucketsCount, 2u), 3);
        uint8_t* recordBuckets = binner.recordBuckets.get();
        ForChunks(start, end, helpers, [&](uint32_t chunk, uint32_t first, uint32_t last) {
            SAHBins& bins = chunk == 0 ? binner.bins : *own[chunk];
            for (uint32_t i = first; i < last; ++i)
                BinRecord(mapper, mRecords[i], bins, recordBuckets + 4 * size_t(i - start));
        });
        for (size_t c = 1; c < own.size(); ++c)
            binner.bins.Merge(*own[c]);
    }

    uint32_t BVH::Builder::PartitionShared(uint32_t start, uint32_t end, const uint8_t* recordBuckets, int axis,
                                           uint32_t boundary, int helpers)
    {
        // The one-thread scan swaps the k-th record from the left that belongs
        // to the second side with the k-th from the right that belongs to the
        // first, for every k, and nothing else moves. The same swaps, found by
        // counting per chunk.
        auto goesFirst = [&](uint32_t i) { return recordBuckets[4 * size_t(i - start) + axis] <= boundary; };
        const size_t chunks = size_t(helpers) + 1;
        std::vector<uint32_t> firstCounts(chunks, 0);
        ForChunks(start, end, helpers, [&](uint32_t chunk, uint32_t first, uint32_t last) {
            uint32_t n = 0;
            for (uint32_t i = first; i < last; ++i)
                n += goesFirst(i) ? 1u : 0u;
            firstCounts[chunk] = n;
        });
        uint32_t mid = start;
        for (uint32_t n : firstCounts)
            mid += n;
        if (mid == start || mid == end)
            return mid;

        // Misplaced records: second-side ones left of mid in increasing
        // order, first-side ones from mid on in decreasing order.
        std::vector<uint32_t> leftCounts(chunks, 0), rightCounts(chunks, 0);
        auto leftRange = [&](uint32_t c) { return start + uint32_t(uint64_t(mid - start) * c / chunks); };
        auto rightRange = [&](uint32_t c) { return end - uint32_t(uint64_t(end - mid) * c / chunks); };
        ForChunks(0, uint32_t(chunks), helpers, [&](uint32_t c, uint32_t, uint32_t) {
            uint32_t n = 0;
            for (uint32_t i = leftRange(c); i < leftRange(c + 1); ++i)
                n += goesFirst(i) ? 0u : 1u;
            leftCounts[c] = n;
            n = 0;
            for (uint32_t i = rightRange(c); i > rightRange(c + 1); --i)
                n += goesFirst(i - 1) ? 1u : 0u;
            rightCounts[c] = n;
        });
        uint32_t misplaced = 0;
        for (uint32_t n : leftCounts)
            misplaced += n;
        std::vector<uint32_t> left(misplaced), right(misplaced);
        ForChunks(0, uint32_t(chunks), helpers, [&](uint32_t c, uint32_t, uint32_t) {
            uint32_t k = 0;
            for (uint32_t before = 0; before < c; ++before)
                k += leftCounts[before];
            for (uint32_t i = leftRange(c); i < leftRange(c + 1); ++i)
                if (!goesFirst(i))
                    left[k++] = i;
            k = 0;
            for (uint32_t before = 0; before < c; ++before)
                k += rightCounts[before];
            for (uint32_t i = rightRange(c); i > rightRange(c + 1); --i)
                if (goesFirst(i - 1))
                    right[k++] = i - 1;
        });
        PrimitiveInfo* records = mRecords.data();
        ForChunks(0, misplaced, helpers, [&](uint32_t, uint32_t first, uint32_t last) {
            for (uint32_t k = first; k < last; ++k)
                std::swap(records[left[k]], records[right[k]]);
        });
        return mid;
    }

    void BVH::Builder::MakeLeaf(BVHBuildNode& node, const AABB& box, uint32_t start, uint32_t end)
    {
        // Leaves are made left to right over consecutive records, so a leaf's
        // first entry is its first record's position.
        for (uint32_t i = start; i < end; ++i)
            mIndices[i] = mRecords[i].Number();
        const int32_t count = static_cast<int32_t>(end - start);
        node.box = box;
        node.children[0] = node.children[1] = nullptr;
        node.axis = 0;
        node.firstIndex = mFirstIndexSlot + static_cast<int32_t>(start);
        node.count = mIsTopLevel ? -count : count;
        node.subtreeNodes = 1;
    }

    uint64_t BVH::Builder::Recurse(uint32_t start, uint32_t end, BVHBuildNode*& made, Binner& binner,
                                   NodeCursor& cursor)
    {
        const uint32_t count = end - start;
        made = NewNode(cursor, count);
        BVHBuildNode& node = *made;

        // Threads still free share a large node's own work; they are given
        // back before its children are built, which may take them again.
        struct Helpers
        {
            Builder& builder;
            int count;
            ~Helpers() { builder.ReturnHelpers(count); }
        } helpers{*this, count >= 2 * kRecordsPerChunk ? TakeHelpers(int(count / kRecordsPerChunk) - 1) : 0};

        // Compute the node box and the box of the centroids
        AABB box = AABB::Empty();
        AABB centroidBox = AABB::Empty();
        if (helpers.count > 0)
            NodeBounds(start, end, helpers.count, box, centroidBox);
        else
            for (uint32_t i = start; i < end; ++i)
            {
                box.Unite(mRecords[i].box);
                centroidBox.Unite(mRecords[i].Centroid());
            }

        // Small enough, or nothing to tell the centroids apart: a leaf
        if (static_cast<int64_t>(count) <= mMaxPrimsInNode)
        {
            MakeLeaf(node, box, start, end);
            return 1;
        }
        int axis = centroidBox.LargestAxis();
        if (centroidBox.mMax[axis] == centroidBox.mMin[axis])
        {
            MakeLeaf(node, box, start, end);
            return 1;
        }

        // Choose the split
        uint32_t mid = start;
        switch (mMode)
        {
        case EQUAL_COUNTS: mid = SplitEqualCounts(start, end, axis); break;
        case MIDDLE: mid = SplitMiddle(start, end, axis, centroidBox); break;
        case SAH:
        case SPLIT_SAH:
            mid = count <= 2 ? SplitEqualCounts(start, end, axis)
                             : SplitSAH(start, end, box, centroidBox, binner, axis, helpers.count);
            break;
        case HLBVH: break; // built by BuildLinear
        }
        if (mid == start || mid == end)
        {
            // Only boxes without area or beyond float range (no cost defined)
            // get here: a median split along the centroids' largest axis
            // always makes progress and keeps such runs balanced.
            axis = centroidBox.LargestAxis();
            mid = SplitEqualCounts(start, end, axis);
        }

        ReturnHelpers(std::exchange(helpers.count, 0));

        // Build both children, the larger jobs on a second thread
        BVHBuildNode* first = nullptr;
        BVHBuildNode* second = nullptr;
        uint64_t firstTotal = 0;
        uint64_t secondTotal = 0;
        if (ShouldSpawn(std::min(mid - start, end - mid)))
        {
            RunBeside(
                [&] {
                    Binner own(std::max(mBucketsCount, 2u), mid - start);
                    NodeCursor ownNodes;
                    firstTotal = Recurse(start, mid, first, own, ownNodes);
                },
                [&] { secondTotal = Recurse(mid, end, second, binner, cursor); }, mSpareThreads);
        }
        else
        {
            firstTotal = Recurse(start, mid, first, binner, cursor);
            secondTotal = Recurse(mid, end, second, binner, cursor);
        }

        node.box = box;
        node.children[0] = first;
        node.children[1] = second;
        node.axis = axis;
        node.firstIndex = 0;
        node.count = 0;
        node.subtreeNodes = uint32_t(1 + firstTotal + secondTotal);
        return 1 + firstTotal + secondTotal;
    }

    uint32_t BVH::Builder::SplitEqualCounts(uint32_t start, uint32_t end, int axis)
    {
        const uint32_t mid = (start + end) / 2;
        std::nth_element(mRecords.begin() + start, mRecords.begin() + mid, mRecords.begin() + end,
                         [axis](const PrimitiveInfo& a, const PrimitiveInfo& b) {
                             return a.Centroid()[axis] < b.Centroid()[axis];
                         });
        return mid;
    }

    uint32_t BVH::Builder::SplitMiddle(uint32_t start, uint32_t end, int axis, const AABB& centroidBox)
    {
        const float middle = (centroidBox.mMin[axis] + centroidBox.mMax[axis]) / 2;
        auto second = std::partition(mRecords.begin() + start, mRecords.begin() + end,
                                     [axis, middle](const PrimitiveInfo& r) { return r.Centroid()[axis] < middle; });
        const uint32_t mid = static_cast<uint32_t>(second - mRecords.begin());
        if (mid == start || mid == end)
            return SplitEqualCounts(start, end, axis);
        return mid;
    }

    uint32_t BVH::Builder::SplitSAH(uint32_t start, uint32_t end, const AABB& box, const AABB& centroidBox,
                                    Binner& binner, int& axis, int helpers)
    {
        const BucketMapper mapper(centroidBox, mBucketsCount);
        SAHBins& bins = binner.bins;
        uint8_t* recordBuckets = binner.recordBuckets.get();

        // Fill the buckets of all three axes in one pass over the records,
        // keeping each record's buckets for the partition
        if (helpers > 0)
            BinShared(start, end, mapper, binner, helpers);
        else
            for (uint32_t i = start; i < end; ++i)
                BinRecord(mapper, mRecords[i], bins, recordBuckets + 4 * size_t(i - start));

        // The cheapest boundary over all three axes
        const float nodeArea = box.SurfaceArea();
        SAHChoice best;
        for (int a = 0; a < 3; ++a)
            bins.Sweep(a, nodeArea, best);
        if (!best.HasCost())
            return start; // a box without area (or beyond float range) prices no split: the caller takes the median
        const int bestAxis = best.axis;
        const uint32_t bestBoundary = best.boundary;

        // Partition at the chosen boundary: records whose bucket is at most the
        // boundary first. The two-ended scan keeps the order std::partition
        // gives, so trees do not depend on which of the two made them; it
        // examines every record at its original place, where its bucket was kept.
        axis = bestAxis;
        if (helpers > 0)
            return PartitionShared(start, end, recordBuckets, bestAxis, bestBoundary, helpers);
        PrimitiveInfo* records = mRecords.data();
        auto goesFirst = [&](uint32_t i) { return recordBuckets[4 * size_t(i - start) + bestAxis] <= bestBoundary; };
        uint32_t first = start;
        uint32_t last = end;
        while (true)
        {
            while (first != last && goesFirst(first))
                ++first;
            if (first == last)
                return first;
            --last;
            while (first != last && !goesFirst(last))
                --last;
            if (first == last)
                return first;
            std::swap(records[first], records[last]);
            ++first;
        }
    }
}
