#pragma once

// Build-time side of the BVH: the host-only records and the builder that
// turns a list of PrimitiveInfo records into a tree of BVHBuildNodes. The
// BVH class reads the configuration before and flattens the tree after.
//
// Build nodes live in one arena. The subtree over records [start, end) takes
// at most 2 (end - start) - 1 nodes, so every subtree is given a fixed arena
// region (its root at `slot`, the first child at slot + 1, the second child at
// slot + 2 (mid - start)) and a leaf's entries go to the index array at its
// first record's position. Subtrees can therefore be built on different
// threads and the result is the same tree, node for node.

#include "Lumivex/Graph/Trees/BVH.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <memory>
#include <cstdint>
#include <vector>

namespace LumivexCore
{
    struct alignas(16) BVH::PrimitiveInfo
    {
        float4 centroid;         // 0.5 * box.mMin + 0.5 * box.mMax
        AABB box;
        int32_t primitiveNumber; // what the index array receives
    };

    struct alignas(16) BVH::BVHBuildNode
    {
        AABB box;
        BVHBuildNode* children[2]; // null in a leaf
        int32_t axis;
        int32_t firstIndex;        // leaf: first entry of the index array
        int32_t count;             // 0 for an interior node; the leaf's entry count, negated at top level
    };

    struct alignas(16) BVH::SAHBucket
    {
        AABB box;
        int32_t count;
    };

    struct BVH::MortonPrimitive
    {
        int32_t primitiveIndex; // position in the PrimitiveInfo list
        uint32_t mMortonCode;   // 30 bits: z, y, x interleaved from bit 2, 1, 0
    };

    struct BVH::LBVHTreelet
    {
        int32_t first;          // first MortonPrimitive of the treelet
        int32_t count;
        BVHBuildNode* nodes;    // the treelet's block of build nodes; its root is the first
    };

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

    class BVH::Builder
    {
    public:
        // Per-thread SAH scratch, sized once per build. Buckets are kept empty
        // between nodes: a split empties only the buckets it filled.
        struct Binner
        {
            std::vector<SAHBucket> buckets;   // three axes of B buckets each; only their boxes are used
            uint32_t countStride;             // B rounded up to whole groups of four
            std::vector<int32_t> counts;      // records per bucket, three axes of countStride (zeros past B)
            std::vector<uint32_t> filled;     // indices of the non-empty buckets of one axis
            std::vector<AABB> rightBoxes;     // suffix unions over the non-empty buckets
            std::vector<int32_t> rightCounts;
            std::unique_ptr<uint32_t[]> recordBuckets; // four lanes per record of the node: its bucket on each axis

            Binner(uint32_t bucketsCount, uint32_t recordCount)
                : buckets(3 * size_t(bucketsCount), SAHBucket{AABB::Empty(), 0}),
                  countStride((bucketsCount + 3) & ~3u), counts(3 * size_t(countStride), 0), filled(bucketsCount),
                  rightBoxes(bucketsCount), rightCounts(bucketsCount), recordBuckets(new uint32_t[4 * size_t(recordCount)])
            {
            }
        };

        // indices points at the entry that record 0's leaf position maps to;
        // firstIndexSlot is that entry's number in the caller's array.
        Builder(SplitMode mode, int32_t maxPrimsInNode, uint32_t bucketsCount, bool isTopLevel,
                std::vector<PrimitiveInfo>& records, int32_t* indices, int32_t firstIndexSlot);

        // Both return the root and set total to the number of build nodes made.
        const BVHBuildNode* BuildRecursive(uint64_t& total);
        const BVHBuildNode* BuildLinear(uint64_t& total);

    private:
        uint64_t Recurse(uint32_t start, uint32_t end, size_t slot, Binner& binner);
        void MakeLeaf(BVHBuildNode& node, const AABB& box, uint32_t start, uint32_t end);
        uint32_t SplitEqualCounts(uint32_t start, uint32_t end, int axis);
        uint32_t SplitMiddle(uint32_t start, uint32_t end, int axis, const AABB& centroidBox);
        uint32_t SplitSAH(uint32_t start, uint32_t end, const AABB& box, const AABB& centroidBox, Binner& binner,
                          int& axis);

        // Linear build.
        void ComputeMortonCodes(std::vector<MortonPrimitive>& morton) const;
        uint64_t EmitTreelet(const LBVHTreelet& treelet, const std::vector<MortonPrimitive>& morton);
        BVHBuildNode* Emit(const MortonPrimitive* run, uint32_t count, int bitIndex, BVHBuildNode*& nextNode,
                           uint64_t& created);
        BVHBuildNode* BuildUpper(std::vector<BVHBuildNode*>& roots, size_t start, size_t end, size_t& nextUpper,
                                 uint64_t& total);

        bool ShouldSpawn(uint32_t count);

        SplitMode mMode;
        int32_t mMaxPrimsInNode;
        uint32_t mBucketsCount;
        bool mIsTopLevel;
        std::vector<PrimitiveInfo>& mRecords;
        int32_t* mIndices;
        int32_t mFirstIndexSlot;
        std::unique_ptr<BVHBuildNode[]> mArena; // every node is written when made, so it starts uninitialised
        const MortonPrimitive* mMortonBase = nullptr; // sorted list of the linear build
        std::atomic<int> mSpareThreads;
    };
}
