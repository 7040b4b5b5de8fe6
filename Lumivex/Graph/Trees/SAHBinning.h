#pragma once

// Binned surface-area heuristic, shared by the BVH builders: the bucket a
// centroid falls in, the buckets' boxes and counts, and the sweep that picks
// the cheapest boundary between them. The cost of a split is written here once
// (SAHCost).

#include "Lumivex/Graph/AABB.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace LumivexCore
{
    // Cost of splitting a node of area nodeArea into two sides, relative to
    // one traversal step: 1 + (nL SA(L) + nR SA(R)) / SA(node). A side without
    // primitives costs not-a-number, which never wins a comparison.
    inline float SAHCost(int32_t leftCount, float leftArea, int32_t rightCount, float rightArea, float nodeArea)
    {
        return 1.0f +
               (static_cast<float>(leftCount) * leftArea + static_cast<float>(rightCount) * rightArea) / nodeArea;
    }

    // Bucket of a centroid: truncation of B * ((c - min) / extent) on each
    // axis; anything outside 0 .. B - 1 (the maximum centroid, and the
    // not-a-number of an axis without extent) goes to the last bucket.
    struct BucketMapper
    {
        float4 origin;
        float4 extent;
        float buckets;
        uint32_t last;

        BucketMapper(const AABB& centroidBox, uint32_t bucketsCount)
            : origin(centroidBox.mMin), extent(centroidBox.mMax - centroidBox.mMin),
              buckets(static_cast<float>(bucketsCount)), last(bucketsCount - 1)
        {
        }

        void Map(const float4& centroid, uint32_t out[4]) const
        {
#if defined(__SSE2__)
            __m128 t = _mm_mul_ps(_mm_set1_ps(buckets),
                                  _mm_div_ps(_mm_sub_ps(_mm_load_ps(&centroid.x), _mm_load_ps(&origin.x)),
                                             _mm_load_ps(&extent.x)));
            // Truncated lanes below 0 or above the last bucket (including the
            // integer the conversion gives for not-a-number) become the last.
            const __m128i index = _mm_cvttps_epi32(t);
            const __m128i lastLanes = _mm_set1_epi32(static_cast<int>(last));
            const __m128i outside =
                _mm_or_si128(_mm_cmpgt_epi32(index, lastLanes), _mm_cmplt_epi32(index, _mm_setzero_si128()));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                             _mm_or_si128(_mm_and_si128(outside, lastLanes), _mm_andnot_si128(outside, index)));
#else
            for (int a = 0; a < 3; ++a)
            {
                float t = buckets * ((centroid[a] - origin[a]) / extent[a]);
                out[a] = (t >= 0.0f && t < buckets) ? std::min(static_cast<uint32_t>(t), last) : last;
            }
#endif
        }

        uint32_t MapAxis(const float4& centroid, int axis) const
        {
            uint32_t lanes[4];
            Map(centroid, lanes);
            return lanes[axis];
        }
    };

    // The best boundary found so far: records in buckets up to and including
    // `boundary` of `axis` go to the first side.
    // A node box without area (a wire of collinear triangles) or beyond the
    // float range makes every cost not-a-number or infinite: no boundary is
    // then taken, and the builders split such a node at the median instead.
    struct SAHChoice
    {
        float cost = std::numeric_limits<float>::infinity();
        int axis = 0;
        uint32_t boundary = 0;

        bool HasCost() const { return cost < std::numeric_limits<float>::infinity(); }
    };

    // Buckets of one to three axes with their scratch, sized once per build.
    // They are kept empty between nodes: a sweep empties only the buckets it
    // found filled.
    class SAHBins
    {
    public:
        SAHBins(uint32_t bucketsCount, int axes);

        // Adds a box to a bucket of one axis.
        void Add(int axis, uint32_t bucket, const AABB& box)
        {
            mBoxes[size_t(axis) * mBucketsCount + bucket].Unite(box);
            mCounts[size_t(axis) * mCountStride + bucket] += 1;
        }

        // Adds a box to its bucket on each of the three axes (BucketMapper::Map's lanes).
        void AddToAllAxes(const uint32_t bucket[3], const AABB& box)
        {
            const uint32_t B = mBucketsCount;
#if defined(__SSE__)
            // The box stays in registers for all three unions.
            const __m128 boxMin = _mm_load_ps(&box.mMin.x);
            const __m128 boxMax = _mm_load_ps(&box.mMax.x);
            auto add = [boxMin, boxMax](AABB& target) {
                _mm_store_ps(&target.mMin.x, _mm_min_ps(_mm_load_ps(&target.mMin.x), boxMin));
                _mm_store_ps(&target.mMax.x, _mm_max_ps(_mm_load_ps(&target.mMax.x), boxMax));
            };
#else
            auto add = [&box](AABB& target) { target.Unite(box); };
#endif
            add(mBoxes[bucket[0]]);
            add(mBoxes[B + bucket[1]]);
            add(mBoxes[2 * B + bucket[2]]);
            mCounts[bucket[0]] += 1;
            mCounts[mCountStride + bucket[1]] += 1;
            mCounts[2 * mCountStride + bucket[2]] += 1;
        }

        // Adds another set's filled buckets (boxes united, counts summed), so
        // that bins filled part by part on several threads equal bins filled
        // in one pass. Both have the same bucket count and axes.
        void Merge(const SAHBins& other);

        // Weighs the boundaries of one axis's buckets against a node of area
        // nodeArea, takes a cheaper one than best's into best, and empties the
        // axis's buckets.
        void Sweep(int axis, float nodeArea, SAHChoice& best);

    private:
        uint32_t mBucketsCount;
        uint32_t mCountStride;          // B rounded up to whole groups of four
        std::vector<AABB> mBoxes;       // axes of B bucket boxes
        std::vector<int32_t> mCounts;   // records per bucket, axes of mCountStride (zeros past B)
        std::vector<uint32_t> mFilled;  // indices of the non-empty buckets of one axis
        std::vector<AABB> mRightBoxes;  // suffix unions over the non-empty buckets
        std::vector<int32_t> mRightCounts;
    };
}
