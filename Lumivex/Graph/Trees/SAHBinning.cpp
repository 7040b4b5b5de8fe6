#include "Lumivex/Graph/Trees/SAHBinning.h"

namespace LumivexCore
{
    namespace
    {
        // Writes the indices of the buckets holding records, in increasing
        // order, to filled and returns how many there are. counts has stride
        // entries, zero past bucketsCount.
        uint32_t FindFilledBuckets(const int32_t* counts, uint32_t bucketsCount, uint32_t stride, uint32_t* filled)
        {
            uint32_t used = 0;
#if defined(__SSE2__)
            if (stride <= 64)
            {
                // Four counts per compare; which buckets are empty follows no
                // pattern a branch per bucket could predict.
                uint64_t nonEmpty = 0;
                for (uint32_t q = 0; q < stride; q += 4)
                {
                    const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + q));
                    const int empty = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(group, _mm_setzero_si128())));
                    nonEmpty |= uint64_t(~empty & 0xF) << q;
                }
                for (; nonEmpty != 0; nonEmpty &= nonEmpty - 1)
                    filled[used++] = static_cast<uint32_t>(__builtin_ctzll(nonEmpty));
                return used;
            }
#endif
            for (uint32_t k = 0; k < bucketsCount; ++k)
                if (counts[k] != 0)
                    filled[used++] = k;
            return used;
        }
    }

    SAHBins::SAHBins(uint32_t bucketsCount, int axes)
        : mBucketsCount(bucketsCount), mCountStride((bucketsCount + 3) & ~3u),
          mBoxes(size_t(axes) * bucketsCount, AABB::Empty()), mCounts(size_t(axes) * mCountStride, 0),
          mFilled(bucketsCount), mRightBoxes(bucketsCount), mRightCounts(bucketsCount)
    {
    }

    void SAHBins::Merge(const SAHBins& other)
    {
        const size_t axes = mBoxes.size() / mBucketsCount;
        for (size_t a = 0; a < axes; ++a)
            for (uint32_t k = 0; k < mBucketsCount; ++k)
            {
                const int32_t count = other.mCounts[a * mCountStride + k];
                if (count == 0)
                    continue; // an empty bucket's box would change the unused lanes
                mBoxes[a * mBucketsCount + k].Unite(other.mBoxes[a * mBucketsCount + k]);
                mCounts[a * mCountStride + k] += count;
            }
    }

    void SAHBins::Sweep(int axis, float nodeArea, SAHChoice& best)
    {
        // Only boundaries with records on both sides are weighed (see
        // SAHCost). Between two non-empty buckets every boundary has the same
        // sides and the same cost, and the first of them wins the strict
        // comparison: the boundary right after each non-empty bucket stands
        // for its whole run.
        AABB* boxes = mBoxes.data() + size_t(axis) * mBucketsCount;
        int32_t* counts = mCounts.data() + size_t(axis) * mCountStride;
        uint32_t* filled = mFilled.data();
        const uint32_t used = FindFilledBuckets(counts, mBucketsCount, mCountStride, filled);
        if (used > 1)
        {
            AABB right = AABB::Empty();
            int32_t counted = 0;
            for (uint32_t j = used - 1; j > 0; --j)
            {
                right.Unite(boxes[filled[j]]);
                counted += counts[filled[j]];
                mRightBoxes[j] = right;
                mRightCounts[j] = counted;
            }
            AABB left = AABB::Empty();
            int32_t leftCount = 0;
            for (uint32_t j = 0; j + 1 < used; ++j)
            {
                left.Unite(boxes[filled[j]]);
                leftCount += counts[filled[j]];
                const float cost = SAHCost(leftCount, left.SurfaceArea(), mRightCounts[j + 1],
                                           mRightBoxes[j + 1].SurfaceArea(), nodeArea);
                if (best.cost > cost)
                    best = {cost, axis, filled[j]};
            }
        }

        // Leave the buckets empty for the next node
        const AABB empty = AABB::Empty();
        for (uint32_t j = 0; j < used; ++j)
        {
            boxes[filled[j]] = empty;
            counts[filled[j]] = 0;
        }
    }
}
