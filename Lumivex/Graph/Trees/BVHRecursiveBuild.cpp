// Top-down build of the EQUAL_COUNTS, MIDDLE, SAH and SPLIT_SAH modes.

#include "Lumivex/Graph/Trees/BVHBuild.h"

#include "Lumivex/Context/ProcessorThreads.h"

#include <algorithm>
#include <exception>
#include <thread>

namespace LumivexCore
{
    namespace
    {
        // Subtrees smaller than this are not worth a thread of their own.
        constexpr uint32_t kParallelThreshold = 16384;
    }

    BVH::Builder::Builder(SplitMode mode, int32_t maxPrimsInNode, uint32_t bucketsCount, bool isTopLevel,
                          std::vector<PrimitiveInfo>& records, int32_t* indices, int32_t firstIndexSlot)
        : mMode(mode), mMaxPrimsInNode(maxPrimsInNode), mBucketsCount(bucketsCount), mIsTopLevel(isTopLevel),
          mRecords(records), mIndices(indices), mFirstIndexSlot(firstIndexSlot),
          mSpareThreads(int(ProcessorThreads()) - 1)
    {
    }

    const BVH::BVHBuildNode* BVH::Builder::BuildRecursive(uint64_t& total)
    {
        const uint32_t count = static_cast<uint32_t>(mRecords.size());
        mArena.reset(new BVHBuildNode[2 * size_t(count) - 1]);
        Binner binner(std::max(mBucketsCount, 2u), count);
        total = Recurse(0, count, 0, binner);
        return &mArena[0];
    }

    bool BVH::Builder::ShouldSpawn(uint32_t count)
    {
        if (count < kParallelThreshold)
            return false;
        int spare = mSpareThreads.load();
        while (spare > 0)
            if (mSpareThreads.compare_exchange_weak(spare, spare - 1))
                return true;
        return false;
    }

    void BVH::Builder::MakeLeaf(BVHBuildNode& node, const AABB& box, uint32_t start, uint32_t end)
    {
        // Leaves are made left to right over consecutive records, so a leaf's
        // first entry is its first record's position.
        for (uint32_t i = start; i < end; ++i)
            mIndices[i] = mRecords[i].primitiveNumber;
        const int32_t count = static_cast<int32_t>(end - start);
        node.box = box;
        node.children[0] = node.children[1] = nullptr;
        node.axis = 0;
        node.firstIndex = mFirstIndexSlot + static_cast<int32_t>(start);
        node.count = mIsTopLevel ? -count : count;
    }

    uint64_t BVH::Builder::Recurse(uint32_t start, uint32_t end, size_t slot, Binner& binner)
    {
        BVHBuildNode& node = mArena[slot];
        const uint32_t count = end - start;

        // Compute the node box and the box of the centroids
        AABB box = AABB::Empty();
        AABB centroidBox = AABB::Empty();
        for (uint32_t i = start; i < end; ++i)
        {
            box.Unite(mRecords[i].box);
            centroidBox.Unite(mRecords[i].centroid);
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
                             : SplitSAH(start, end, box, centroidBox, binner, axis);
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

        // Build both children, the larger jobs on a second thread
        const size_t firstSlot = slot + 1;
        const size_t secondSlot = slot + 2 * size_t(mid - start);
        uint64_t firstTotal = 0;
        uint64_t secondTotal = 0;
        if (ShouldSpawn(std::min(mid - start, end - mid)))
        {
            std::exception_ptr failure;
            std::thread worker([&] {
                try
                {
                    Binner own(std::max(mBucketsCount, 2u), mid - start);
                    firstTotal = Recurse(start, mid, firstSlot, own);
                }
                catch (...)
                {
                    failure = std::current_exception();
                }
                mSpareThreads.fetch_add(1); // free for other large subtrees while we finish ours
            });
            try
            {
                secondTotal = Recurse(mid, end, secondSlot, binner);
            }
            catch (...)
            {
                worker.join();
                throw;
            }
            worker.join();
            if (failure)
                std::rethrow_exception(failure);
        }
        else
        {
            firstTotal = Recurse(start, mid, firstSlot, binner);
            secondTotal = Recurse(mid, end, secondSlot, binner);
        }

        node.box = box;
        node.children[0] = &mArena[firstSlot];
        node.children[1] = &mArena[secondSlot];
        node.axis = axis;
        node.firstIndex = 0;
        node.count = 0;
        return 1 + firstTotal + secondTotal;
    }

    uint32_t BVH::Builder::SplitEqualCounts(uint32_t start, uint32_t end, int axis)
    {
        const uint32_t mid = (start + end) / 2;
        std::nth_element(mRecords.begin() + start, mRecords.begin() + mid, mRecords.begin() + end,
                         [axis](const PrimitiveInfo& a, const PrimitiveInfo& b) {
                             return a.centroid[axis] < b.centroid[axis];
                         });
        return mid;
    }

    uint32_t BVH::Builder::SplitMiddle(uint32_t start, uint32_t end, int axis, const AABB& centroidBox)
    {
        const float middle = (centroidBox.mMin[axis] + centroidBox.mMax[axis]) / 2;
        auto second = std::partition(mRecords.begin() + start, mRecords.begin() + end,
                                     [axis, middle](const PrimitiveInfo& r) { return r.centroid[axis] < middle; });
        const uint32_t mid = static_cast<uint32_t>(second - mRecords.begin());
        if (mid == start || mid == end)
            return SplitEqualCounts(start, end, axis);
        return mid;
    }

    uint32_t BVH::Builder::SplitSAH(uint32_t start, uint32_t end, const AABB& box, const AABB& centroidBox,
                                    Binner& binner, int& axis)
    {
        const BucketMapper mapper(centroidBox, mBucketsCount);
        SAHBins& bins = binner.bins;
        uint32_t* recordBuckets = binner.recordBuckets.get();

        // Fill the buckets of all three axes in one pass over the records,
        // keeping each record's buckets for the partition
        for (uint32_t i = start; i < end; ++i)
        {
            const PrimitiveInfo& record = mRecords[i];
            uint32_t* bucket = recordBuckets + 4 * size_t(i - start);
            mapper.Map(record.centroid, bucket);
            bins.AddToAllAxes(bucket, record.box);
        }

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
