// Which node trees a refresh of the two-level aggregate rebuilds and how it
// shares them between threads, without a device: only Dynamic nodes with
// triangles, in runs whose records lie side by side (a run that spanned a
// gap would write one node's records over another's), and every rebuild run
// exactly once whatever the number of threads.

#include "Lumivex/Aggregates/RebuildPlan.h"
#include "Lumivex/Aggregates/RebuildThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace MultiLevelTests
{
    using LumivexCore::PlanRebuilds;
    using LumivexCore::RebuildPlan;
    using LumivexCore::RebuildRun;
    using LumivexCore::RebuildThreads;
    using LumivexCore::RefreshNode;

    struct PlanCase
    {
        const char* name;
        std::vector<RefreshNode> scene;
        std::vector<uint32_t> rebuilt;
        std::vector<RebuildRun> runs;
    };

    void PrintTo(const PlanCase& row, std::ostream* os) { *os << row.name; }

    constexpr bool kStatic = false;
    constexpr bool kDynamic = true;

    const PlanCase kPlans[] = {
        {"StaticNodesAreLeftAlone", {{kStatic, 0, 10}, {kStatic, 10, 5}}, {}, {}},
        {"NeighbouringDynamicNodesShareARun",
         {{kStatic, 0, 10}, {kDynamic, 10, 5}, {kDynamic, 15, 7}, {kStatic, 22, 3}, {kDynamic, 25, 4}},
         {1, 2, 4},
         {{1, 2, 10, 12}, {4, 1, 25, 4}}},
        // Its instances are skipped when traced; it has no tree to rebuild.
        {"ADynamicNodeWithoutTrianglesEndsARun",
         {{kDynamic, 0, 5}, {kDynamic, 5, 0}, {kDynamic, 5, 3}},
         {0, 2},
         {{0, 1, 0, 5}, {2, 1, 5, 3}}},
        {"NeighbouringNodesWithAGapBetweenTheirTrianglesDoNot",
         {{kDynamic, 0, 5}, {kDynamic, 8, 5}},
         {0, 1},
         {{0, 1, 0, 5}, {1, 1, 8, 5}}},
    };

    class RefreshPlan : public testing::TestWithParam<PlanCase>
    {
    };

    TEST_P(RefreshPlan, RebuildsTheDynamicNodesInRunsOfNeighbours)
    {
        const PlanCase& row = GetParam();
        const RebuildPlan plan = PlanRebuilds(row.scene);
        EXPECT_EQ(plan.nodes, row.rebuilt);
        ASSERT_EQ(plan.runs.size(), row.runs.size());
        ASSERT_EQ(plan.runOfNode.size(), plan.nodes.size());
        uint64_t triangles = 0;
        for (size_t r = 0; r < row.runs.size(); ++r)
        {
            SCOPED_TRACE("run " + std::to_string(r));
            EXPECT_EQ(plan.runs[r].firstNode, row.runs[r].firstNode);
            EXPECT_EQ(plan.runs[r].nodeCount, row.runs[r].nodeCount);
            EXPECT_EQ(plan.runs[r].firstTriangle, row.runs[r].firstTriangle);
            EXPECT_EQ(plan.runs[r].triangleCount, row.runs[r].triangleCount);
            triangles += row.runs[r].triangleCount;
        }
        // Each node lies in the run it is said to.
        for (size_t n = 0; n < plan.nodes.size(); ++n)
        {
            const RebuildRun& run = plan.runs[plan.runOfNode[n]];
            EXPECT_GE(plan.nodes[n], run.firstNode);
            EXPECT_LT(plan.nodes[n], run.firstNode + run.nodeCount);
        }
        EXPECT_EQ(plan.triangles, triangles);
    }

    INSTANTIATE_TEST_SUITE_P(RebuildSchedule, RefreshPlan, testing::ValuesIn(kPlans),
                             [](const testing::TestParamInfo<PlanCase>& info) { return info.param.name; });

    TEST(RebuildSchedule, EveryRebuildRunsOnceWhateverTheShares)
    {
        RebuildThreads threads;
        for (size_t shares : {1u, 2u, 3u, 4u})
            for (size_t items : {0u, 1u, 3u, 10u})
            {
                SCOPED_TRACE(std::to_string(items) + " rebuilds in " + std::to_string(shares) + " shares");
                std::vector<std::atomic<int>> runs(items);
                threads.Run(shares, items, [&](size_t item) { ++runs[item]; });
                for (size_t item = 0; item < items; ++item)
                    EXPECT_EQ(runs[item], 1) << "rebuild " << item;
            }
    }

    // What a failed share's rebuild writes must not be released while other
    // shares still write theirs: the failure comes back once all have ended.
    TEST(RebuildSchedule, AFailedRebuildIsRethrownOnceEveryShareHasEnded)
    {
        RebuildThreads threads;
        std::vector<std::atomic<int>> runs(9);
        EXPECT_THROW(threads.Run(3, 9,
                                 [&](size_t item) {
                                     if (item == 1)
                                         throw std::length_error("rebuilt tree too large");
                                     ++runs[item];
                                 }),
                     std::length_error);
        for (size_t item : {0u, 2u, 3u, 5u, 6u, 8u})
            EXPECT_EQ(runs[item], 1) << "rebuild " << item << " of a share that did not fail";
    }
}
