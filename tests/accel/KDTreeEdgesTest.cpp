#include "Lumivex/Graph/Trees/KDTreeEdges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <vector>

namespace
{
    namespace KDEdge = LumivexCore::KDEdge;

    // Edges over few distinct positions, so that most have equals; triangle
    // numbers are all different, so any difference in the order of equals shows.
    std::vector<uint64_t> EdgesWithEquals(size_t count, int positions, unsigned seed)
    {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> position(-positions / 2, positions / 2);
        std::vector<uint64_t> edges;
        for (size_t i = 0; i < count; ++i)
        {
            const float p = float(position(random)) * 0.25f;
            const float signedZero = (i & 1) ? -0.0f : 0.0f;
            edges.push_back(KDEdge::Make(p == 0.0f ? signedZero : p, (random() & 1) ? KDEdge::kEnd : KDEdge::kStart,
                                         int32_t(i)));
        }
        return edges;
    }

    struct SortCase
    {
        size_t count;
        int positions;
        int spareThreads;
        size_t minParallel;
    };

    // The trees depend on the order std::sort leaves equal edges in: small
    // runs (insertion sort only), runs around the 16-edge insertion threshold,
    // long runs past the block-wise partition, a single position, and halves
    // sorted on other threads.
    TEST(KDTreeEdges, SortLeavesEqualEdgesAsStdSortDoes)
    {
        const SortCase cases[] = {{0, 4, 0, 1 << 16},     {1, 4, 0, 1 << 16},     {15, 3, 0, 1 << 16},
                                  {16, 3, 0, 1 << 16},    {17, 3, 0, 1 << 16},    {33, 2, 0, 1 << 16},
                                  {300, 5, 0, 1 << 16},   {1000, 1, 0, 1 << 16},  {5000, 40, 0, 1 << 16},
                                  {70000, 9, 0, 1 << 16}, {70000, 9, 3, 100},     {200000, 1000, 7, 1000}};
        for (const SortCase& c : cases)
            for (unsigned seed : {1u, 2u, 3u})
            {
                std::vector<uint64_t> expected = EdgesWithEquals(c.count, c.positions, seed);
                std::vector<uint64_t> sorted = expected;
                std::sort(expected.begin(), expected.end(),
                          [](uint64_t a, uint64_t b) { return KDEdge::SortKey(a) < KDEdge::SortKey(b); });
                std::atomic<int> spare{c.spareThreads};
                LumivexCore::SortEdges(sorted.data(), sorted.data() + sorted.size(), spare, c.minParallel);
                EXPECT_EQ(sorted, expected) << c.count << " edges over " << c.positions << " positions, seed " << seed;
                EXPECT_EQ(spare.load(), c.spareThreads) << "every thread taken is given back";
            }
    }

    // Unsigned order of the packed edges is float order, starts before ends,
    // and -0 equals +0; the position comes back with its value.
    TEST(KDTreeEdges, PackingOrdersAsFloats)
    {
        const float positions[] = {-3.5f, -1e-30f, -0.0f, 0.0f, 1e-30f, 2.0f, 1e30f};
        for (float a : positions)
            for (float b : positions)
                for (KDEdge::Type ta : {KDEdge::kStart, KDEdge::kEnd})
                    for (KDEdge::Type tb : {KDEdge::kStart, KDEdge::kEnd})
                    {
                        const uint64_t ea = KDEdge::Make(a, ta, 7), eb = KDEdge::Make(b, tb, 123456);
                        EXPECT_EQ(KDEdge::SortKey(ea) < KDEdge::SortKey(eb), a < b || (a == b && ta < tb))
                            << a << " " << ta << " / " << b << " " << tb;
                    }
        for (float p : positions)
        {
            const uint64_t edge = KDEdge::Make(p, KDEdge::kEnd, 0x7fffffff);
            EXPECT_EQ(KDEdge::PositionOf(edge), p);
            EXPECT_EQ(KDEdge::TypeOf(edge), KDEdge::kEnd);
            EXPECT_EQ(KDEdge::TriangleOf(edge), 0x7fffffff);
        }
        for (float start : positions)
            for (float end : positions)
            {
                const uint64_t ends = KDEdge::PackEnds(start, end);
                EXPECT_EQ(KDEdge::StartOf(ends, 99), KDEdge::Make(start, KDEdge::kStart, 99));
                EXPECT_EQ(KDEdge::EndOf(ends, 0x7fffffff), KDEdge::Make(end, KDEdge::kEnd, 0x7fffffff));
            }
    }
}
