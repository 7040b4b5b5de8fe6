// Linear build of the HLBVH mode: primitives sorted along a Morton curve are
// grouped into treelets by their top 12 code bits, each treelet is split by
// its remaining code bits, and a binned SAH (SAHBinning.h) joins the treelet
// roots.

#include "Lumivex/Graph/Trees/BVHBuild.h"

#include <exception>
#include <thread>

namespace LumivexCore
{
    namespace
    {
        // Three axes of 10 bits make the 30-bit code that RadixSort walks through and that the
        // treelet mask cuts, so these constants and the pass count there have to change together.
        constexpr int kMortonBits = 10;                // per axis
        // These twelve bits are the top four of each axis, so treelets are the occupied cells of a
        // 16 by 16 by 16 grid, at most 4096 of them.
        constexpr uint32_t kTreeletMask = 0x3FFC0000u; // code bits 18 to 29
        constexpr int kTreeletBitIndex = 17;           // highest bit split inside a treelet
        constexpr uint32_t kParallelThreshold = 16384;

        // Spreads the 10 low bits of v so that bit j moves to bit 3j:
        // ---- ---- ---- ---- ---- --98 7654 3210
        // ---- --98 ---- ---- ---- ---- 7654 3210
        // ---- --98 ---- ---- 7654 ---- ---- 3210
        // ---- --98 ---- 76-- --54 ---- 32-- --10
        // ---- 9--8 --7- -6-- 5--4 --3- -2-- 1--0
        uint32_t SpreadBits3(uint32_t v)
        {
            // v must be below 1024, which Quantise ensures. Each step moves the upper half of
            // every group and masks off the copies left behind; 5 (bits 0 and 2) ends as 65 (bits
            // 0 and 6).
            v = (v | (v << 16)) & 0x030000FFu;
            v = (v | (v << 8)) & 0x0300F00Fu;
            v = (v | (v << 4)) & 0x030C30C3u;
            v = (v | (v << 2)) & 0x09249249u;
            return v;
        }

        uint32_t Quantise(float offset)
        {
            const float scaled = offset * float(1 << kMortonBits);
            // Written as a negated comparison so that a NaN also lands in cell 0 instead of
            // reaching the integer cast.
            if (!(scaled > 0.0f))
                return 0;
            // The clamp comes before the cast because converting a float beyond the integer's
            // range is undefined. An offset of 0.5 gives cell 512; 1.0 gives 1024, which the next
            // line lowers to 1023.
            const uint32_t cell = static_cast<uint32_t>(std::min(scaled, float(1 << kMortonBits)));
            return std::min(cell, (1u << kMortonBits) - 1); // the top corner counts as the last cell
        }

        // Stable least-significant-digit sort on the 30 code bits, 6 bits a pass.
        void RadixSort(std::vector<BVH::MortonPrimitive>& values)
        {
            constexpr int kBitsPerPass = 6;
            constexpr int kPasses = 30 / kBitsPerPass;
            constexpr uint32_t kBuckets = 1u << kBitsPerPass;
            std::vector<BVH::MortonPrimitive> scratch(values.size());
            std::vector<BVH::MortonPrimitive>* in = &values;
            std::vector<BVH::MortonPrimitive>* out = &scratch;
            for (int pass = 0; pass < kPasses; ++pass)
            {
                const int shift = pass * kBitsPerPass;
                size_t counts[kBuckets] = {};
                for (const BVH::MortonPrimitive& value : *in)
                    ++counts[(value.mMortonCode >> shift) & (kBuckets - 1)];
                size_t starts[kBuckets];
                size_t sum = 0;
                for (uint32_t b = 0; b < kBuckets; ++b)
                {
                    // Where each bucket's output begins: counts of 2, 0, 3 give starts of 0, 2, 2.
                    starts[b] = sum;
                    sum += counts[b];
                }
                // Reading in order and filling each bucket upwards keeps equal digits in their
                // earlier order. The later passes rely on this, and records with equal codes stay
                // in record order.
                for (const BVH::MortonPrimitive& value : *in)
                    (*out)[starts[(value.mMortonCode >> shift) & (kBuckets - 1)]++] = value;
                std::swap(in, out);
            }
            // With five passes the last output is in scratch, so the buffers are exchanged here;
            // an even number of passes would leave the result in values already.
            if (in != &values)
                values.swap(*in);
        }
    }

    const BVH::BVHBuildNode* BVH::Builder::BuildLinear(uint64_t& total)
    {
        const uint32_t count = static_cast<uint32_t>(mRecords.size());

        // Sort the primitives along the Morton curve
        std::vector<MortonPrimitive> morton(count);
        ComputeMortonCodes(morton);
        RadixSort(morton);
        // Taken only after the sort, which may exchange the vector's storage. Emit subtracts this
        // pointer from a run to find its position in the index array.
        mMortonBase = morton.data();

        // Cut the sorted list into treelets wherever the top 12 bits change
        std::vector<LBVHTreelet> treelets;
        uint32_t first = 0;
        // The extra step at i == count closes the last treelet, and the test order keeps
        // morton[count] from being read.
        for (uint32_t i = 1; i <= count; ++i)
            if (i == count || (morton[i].mMortonCode & kTreeletMask) != (morton[first].mMortonCode & kTreeletMask))
            {
                treelets.push_back({static_cast<int32_t>(first), static_cast<int32_t>(i - first), nullptr});
                first = i;
            }
        // Each treelet has a block of twice its record count; the nodes that
        // join the treelets come after all blocks.
        mArena.reset(new BVHBuildNode[2 * size_t(count) + treelets.size()]);
        // A treelet of n records makes at most 2 n - 1 nodes, since every split leaves records on
        // both sides. Treelets of 3 and 5 records get blocks at 0 and 6, and the joining nodes
        // start at 16.
        for (LBVHTreelet& treelet : treelets)
            treelet.nodes = &mArena[2 * size_t(treelet.first)];

        // Emit the treelets, the first half (by records) on a second thread
        total = 0;
        size_t split = 0;
        // Stops at the first treelet that starts at or past half the records: with 20000 records
        // and treelets starting at 0, 9000 and 12000, split is 2. A split of 0 means no second
        // thread.
        if (count >= kParallelThreshold && mSpareThreads.load() > 0)
            while (split < treelets.size() && 2 * size_t(treelets[split].first) < count)
                ++split;
        uint64_t firstTotal = 0;
        std::exception_ptr failure;
        std::thread worker;
        // The two threads need no lock: each treelet writes its own node block and its own range
        // of the index array, and the worker's total and failure are read only after the join.
        if (split > 0)
            worker = std::thread([&] {
                // An exception that left the thread's function would end the process, so it is
                // carried over to the caller's thread.
                try
                {
                    for (size_t t = 0; t < split; ++t)
                        firstTotal += EmitTreelet(treelets[t], morton);
                }
                catch (...)
                {
                    failure = std::current_exception();
                }
            });
        uint64_t secondTotal = 0;
        try
        {
            for (size_t t = split; t < treelets.size(); ++t)
                secondTotal += EmitTreelet(treelets[t], morton);
        }
        catch (...)
        {
            // The worker uses this function's locals, and destroying a joinable std::thread
            // terminates the process, so it is joined before the exception goes on.
            if (worker.joinable())
                worker.join();
            throw;
        }
        if (worker.joinable())
            worker.join();
        if (failure)
            std::rethrow_exception(failure);
        total = firstTotal + secondTotal;

        // Join the treelet roots
        std::vector<BVHBuildNode*> roots(treelets.size());
        // Emit takes a node before it makes the children, so the first node of each block is the
        // treelet's root.
        for (size_t t = 0; t < treelets.size(); ++t)
            roots[t] = treelets[t].nodes;
        // Joining T roots takes T - 1 nodes, which fit in the T places reserved behind the blocks.
        size_t nextUpper = 2 * size_t(count);
        SAHBins bins(mBucketsCount, 1);
        BVHBuildNode* root = BuildUpper(roots, 0, roots.size(), nextUpper, total, bins);
        // The sorted list is local to this call, so the pointer must not outlive it.
        mMortonBase = nullptr;
        return root;
    }

    void BVH::Builder::ComputeMortonCodes(std::vector<MortonPrimitive>& morton) const
    {
        // The grid spans the box of the centroids, which must be complete before the first code is
        // computed.
        AABB centroidBox = AABB::Empty();
        for (const PrimitiveInfo& record : mRecords)
            centroidBox.Unite(record.Centroid());
        for (size_t i = 0; i < mRecords.size(); ++i)
        {
            const float4 offset = centroidBox.Offset(mRecords[i].Centroid());
            // A position in mRecords, which this build never reorders; Emit goes through it to
            // reach the box and the number.
            morton[i].primitiveIndex = static_cast<int32_t>(i);
            // Cells x = 1, y = 0, z = 1 give code 5. This bit order is what lets Emit take the
            // split axis from the bit index modulo 3.
            morton[i].mMortonCode = (SpreadBits3(Quantise(offset.z)) << 2) | (SpreadBits3(Quantise(offset.y)) << 1) |
                                    SpreadBits3(Quantise(offset.x));
        }
    }

    uint64_t BVH::Builder::EmitTreelet(const LBVHTreelet& treelet, const std::vector<MortonPrimitive>& morton)
    {
        // The cursor and the node count are local to the treelet, so treelets can be emitted on
        // different threads.
        BVHBuildNode* nextNode = treelet.nodes;
        uint64_t created = 0;
        Emit(&morton[treelet.first], static_cast<uint32_t>(treelet.count), kTreeletBitIndex, nextNode, created);
        return created;
    }

    // The run must be sorted and agree on all code bits above bitIndex. Nodes are taken depth
    // first from nextNode, parent before children; subtreeNodes stays unset, as only the recursive
    // build fills it.
    BVH::BVHBuildNode* BVH::Builder::Emit(const MortonPrimitive* run, uint32_t count, int bitIndex,
                                          BVHBuildNode*& nextNode, uint64_t& created)
    {
        // Skip the bits on which the whole run agrees
        while (bitIndex >= 0 && static_cast<int64_t>(count) >= mMaxPrimsInNode)
        {
            const uint32_t mask = 1u << bitIndex;
            // Comparing the two ends is enough: with the higher bits equal and the run sorted, all
            // records with this bit clear come before those with it set.
            if ((run[0].mMortonCode & mask) != (run[count - 1].mMortonCode & mask))
                break;
            --bitIndex;
        }

        BVHBuildNode* node = nextNode++;
        ++created;
        // A run whose remaining bits all agree becomes one leaf whatever its size, so a leaf can
        // hold more than mMaxPrimsInNode entries.
        if (bitIndex == -1 || static_cast<int64_t>(count) < mMaxPrimsInNode)
        {
            // Leaf of the run, entries in run order at the run's sorted position
            const uint32_t position = static_cast<uint32_t>(run - mMortonBase);
            AABB box = AABB::Empty();
            for (uint32_t i = 0; i < count; ++i)
            {
                const PrimitiveInfo& record = mRecords[run[i].primitiveIndex];
                box.Unite(record.box);
                mIndices[position + i] = record.Number();
            }
            const int32_t entries = static_cast<int32_t>(count);
            node->box = box;
            node->children[0] = node->children[1] = nullptr;
            node->axis = 0;
            // mIndices already points at the entry for position 0, so the slot offset is added
            // only to the number stored in the node.
            node->firstIndex = mFirstIndexSlot + static_cast<int32_t>(position);
            node->count = mIsTopLevel ? -entries : entries;
            return node;
        }

        // First record with the bit set, by bisection
        const uint32_t mask = 1u << bitIndex;
        uint32_t lo = 0;
        uint32_t hi = count - 1;
        // The bit is clear at lo and set at hi throughout, and the ends differ, so count is at
        // least 2. For bits 0 0 1 1 1, hi goes from 4 to 2, lo then to 1, and the split is 2.
        while (lo + 1 != hi)
        {
            const uint32_t mid = (lo + hi) / 2;
            if ((run[lo].mMortonCode & mask) == (run[mid].mMortonCode & mask))
                lo = mid;
            else
                hi = mid;
        }
        const uint32_t split = hi;

        BVHBuildNode* first = Emit(run, split, bitIndex - 1, nextNode, created);
        BVHBuildNode* second = Emit(run + split, count - split, bitIndex - 1, nextNode, created);
        node->box = first->box;
        node->box.Unite(second->box);
        node->children[0] = first;
        node->children[1] = second;
        // Bit 17, the first one tried, gives 2, the z axis.
        node->axis = bitIndex % 3;
        node->firstIndex = 0;
        node->count = 0;
        return node;
    }

    BVH::BVHBuildNode* BVH::Builder::BuildUpper(std::vector<BVHBuildNode*>& roots, size_t start, size_t end,
                                                size_t& nextUpper, uint64_t& total, SAHBins& bins)
    {
        // A lone treelet root is returned as it is and takes no new node, which ends the
        // recursion.
        if (end - start == 1)
            return roots[start];
        BVHBuildNode* node = &mArena[nextUpper++];
        ++total;

        // Boxes of the roots and of their centroids
        AABB box = AABB::Empty();
        AABB centroidBox = AABB::Empty();
        for (size_t i = start; i < end; ++i)
        {
            box.Unite(roots[i]->box);
            centroidBox.Unite(0.5f * (roots[i]->box.mMin + roots[i]->box.mMax));
        }
        const int axis = centroidBox.LargestAxis();

        size_t mid = start;
        if (centroidBox.mMax[axis] > centroidBox.mMin[axis])
        {
            // Binned SAH along the largest axis only (the bins' one axis)
            const BucketMapper mapper(centroidBox, mBucketsCount);
            // The bucket is computed from the same expression here and in the partition below, so
            // the two sides are exactly those the sweep priced.
            for (size_t i = start; i < end; ++i)
                bins.Add(0, mapper.MapAxis(0.5f * (roots[i]->box.mMin + roots[i]->box.mMax), axis), roots[i]->box);
            SAHChoice best;
            bins.Sweep(0, box.SurfaceArea(), best);
            const uint32_t bestBoundary = best.boundary;
            if (best.HasCost())
            {
                auto second =
                    std::partition(roots.begin() + start, roots.begin() + end, [&](const BVHBuildNode* root) {
                        return mapper.MapAxis(0.5f * (root->box.mMin + root->box.mMax), axis) <= bestBoundary;
                    });
                mid = static_cast<size_t>(second - roots.begin());
            }
        }
        // Both sides must hold a root or the recursion would not end. With at least two roots the
        // halving ensures it: 4 to 7 splits at 5.
        if (mid == start || mid == end)
            mid = (start + end) / 2; // coinciding centroids, or a box without area that prices no split: halve the list

        // Both calls share nextUpper, total and bins, so they run one after the other on this
        // thread.
        BVHBuildNode* first = BuildUpper(roots, start, mid, nextUpper, total, bins);
        BVHBuildNode* second = BuildUpper(roots, mid, end, nextUpper, total, bins);
        node->box = box;
        node->children[0] = first;
        node->children[1] = second;
        node->axis = axis;
        node->firstIndex = 0;
        node->count = 0;
        return node;
    }
}
