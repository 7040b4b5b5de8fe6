#include "Lumivex/Graph/Trees/KDTreeEdges.h"

#include "Lumivex/Context/ParallelChunks.h"

#include <algorithm>
#include <utility>

namespace LumivexCore
{
    namespace
    {
        // Runs no longer than this are left to the final insertion sort.
        constexpr ptrdiff_t kInsertionRun = 16;

        bool Less(uint64_t a, uint64_t b) { return KDEdge::SortKey(a) < KDEdge::SortKey(b); }

        // Median of *a, *b, *c swapped into *result, ties going as std::sort's.
        void MoveMedianToFirst(uint64_t* result, uint64_t* a, uint64_t* b, uint64_t* c)
        {
            if (Less(*a, *b))
            {
                if (Less(*b, *c))
                    std::iter_swap(result, b);
                else if (Less(*a, *c))
                    std::iter_swap(result, c);
                else
                    std::iter_swap(result, a);
            }
            else if (Less(*a, *c))
                std::iter_swap(result, a);
            else if (Less(*b, *c))
                std::iter_swap(result, c);
            else
                std::iter_swap(result, b);
        }

        // Edges a scan looks at in one go.
        constexpr ptrdiff_t kBlock = 64;

        // Hoare partition of [first, last) around *pivot, which lies before
        // first; the median of three bounds both scans. Hoare's scans stop at
        // the k-th edge from the left not below the pivot and the k-th from
        // the right not above it and swap the two, for as long as the first
        // lies left of the second. Until the scans meet, the stops are found a
        // block at a time without branches, each side in edges the other has
        // not looked at, and swapped pairwise in order: the same swaps. The
        // plain loop then finishes from the state it would have reached itself.
        uint64_t* UnguardedPartition(uint64_t* first, uint64_t* last, const uint64_t* pivot)
        {
            const uint64_t key = KDEdge::SortKey(*pivot);
            uint8_t leftStops[kBlock];
            uint8_t rightStops[kBlock];
            int leftCount = 0, leftNext = 0, rightCount = 0, rightNext = 0;
            uint64_t* leftBlock = first;
            uint64_t* rightBlock = last; // a right block is the edges just before it
            while (true)
            {
                // [first, last) is what neither side has looked at
                const ptrdiff_t unseen = last - first;
                ptrdiff_t leftSize = 0;
                ptrdiff_t rightSize = 0;
                if (leftCount == 0 && rightCount == 0)
                {
                    leftSize = std::min(kBlock, unseen / 2);
                    rightSize = std::min(kBlock, unseen - leftSize);
                }
                else if (leftCount == 0)
                    leftSize = std::min(kBlock, unseen);
                else
                    rightSize = std::min(kBlock, unseen);
                if (leftSize + rightSize == 0)
                    break;
                if (leftSize > 0)
                {
                    leftBlock = first;
                    leftNext = 0;
                    for (int i = 0; i < leftSize; ++i)
                    {
                        leftStops[leftCount] = uint8_t(i);
                        leftCount += KDEdge::SortKey(first[i]) >= key;
                    }
                    first += leftSize;
                }
                if (rightSize > 0)
                {
                    rightBlock = last;
                    rightNext = 0;
                    for (int i = 0; i < rightSize; ++i)
                    {
                        rightStops[rightCount] = uint8_t(i);
                        rightCount += KDEdge::SortKey(last[-1 - i]) <= key;
                    }
                    last -= rightSize;
                }
                const int pairs = std::min(leftCount, rightCount);
                for (int j = 0; j < pairs; ++j)
                    std::iter_swap(leftBlock + leftStops[leftNext + j], rightBlock - 1 - rightStops[rightNext + j]);
                leftCount -= pairs;
                rightCount -= pairs;
                leftNext += pairs;
                rightNext += pairs;
            }
            // Stops found but not yet swapped are where the plain scans would stand.
            if (leftCount > 0)
                first = leftBlock + leftStops[leftNext];
            if (rightCount > 0)
                last = rightBlock - rightStops[rightNext];
            while (true)
            {
                while (KDEdge::SortKey(*first) < key)
                    ++first;
                --last;
                while (key < KDEdge::SortKey(*last))
                    --last;
                if (!(first < last))
                    return first;
                std::iter_swap(first, last);
                ++first;
            }
        }

        // Stable sort of one final run, the order insertion sort leaves. The
        // final insertion sort moves an edge left only past greater ones, and
        // every edge of an earlier run is no greater than every edge of a
        // later one, so sorting the runs one by one is std::sort's final
        // insertion sort over the whole range.
        void InsertionSort(uint64_t* first, uint64_t* last)
        {
            // Without branches: an edge's place is the number of lesser edges
            // plus that of equal ones before it.
            const ptrdiff_t n = last - first;
            uint64_t keys[kInsertionRun];
            uint64_t edges[kInsertionRun];
            bool ordered = true; // runs of equal edges are common
            for (ptrdiff_t i = 0; i < n; ++i)
            {
                edges[i] = first[i];
                keys[i] = KDEdge::SortKey(first[i]);
                ordered &= i == 0 || keys[i - 1] <= keys[i];
            }
            if (ordered)
                return;
            for (ptrdiff_t i = 0; i < n; ++i)
            {
                ptrdiff_t place = 0;
                for (ptrdiff_t j = 0; j < i; ++j)
                    place += keys[j] <= keys[i];
                for (ptrdiff_t j = i + 1; j < n; ++j)
                    place += keys[j] < keys[i];
                first[place] = edges[i];
            }
        }

        void IntrosortLoop(uint64_t* first, uint64_t* last, int depthLimit, std::atomic<int>& spareThreads,
                           size_t minParallel)
        {
            while (last - first > kInsertionRun)
            {
                if (depthLimit == 0)
                {
                    // std::sort's heap sort (std::__partial_sort over the whole run)
                    std::partial_sort(first, last, last, Less);
                    return;
                }
                --depthLimit;
                uint64_t* mid = first + (last - first) / 2;
                MoveMedianToFirst(first, first + 1, mid, last - 1);
                uint64_t* cut = UnguardedPartition(first + 1, last, first);
                if (size_t(std::min(cut - first, last - cut)) >= minParallel && TakeSpareThread(spareThreads))
                {
                    RunBeside([&] { IntrosortLoop(cut, last, depthLimit, spareThreads, minParallel); },
                              [&] { IntrosortLoop(first, cut, depthLimit, spareThreads, minParallel); },
                              spareThreads);
                    return;
                }
                IntrosortLoop(cut, last, depthLimit, spareThreads, minParallel);
                last = cut;
            }
            InsertionSort(first, last);
        }

        int FloorLog2(size_t n)
        {
            int log = 0;
            while (n >>= 1)
                ++log;
            return log;
        }
    }

    void SortEdges(uint64_t* first, uint64_t* last, std::atomic<int>& spareThreads, size_t minParallel)
    {
        if (first == last)
            return;
        IntrosortLoop(first, last, 2 * FloorLog2(size_t(last - first)), spareThreads, minParallel);
    }
}
