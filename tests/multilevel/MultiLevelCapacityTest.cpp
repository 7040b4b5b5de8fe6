// The two-level aggregate's buffers are sized from the scene's counts, never
// below the least capacities, so any placement of the instances and any
// rebuild of a Dynamic node fits; what passes the int32 slots and entries is
// refused (RegionLayoutTest.cpp).

#include "Lumivex/Aggregates/MultiLevel.h"
#include "Lumivex/Graph/Trees/BVH.h"
#include "tests/multilevel/HostScene.h"
#include "tests/multilevel/TestGeometry.h"
#include "tests/support/CapturedStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <stdlib.h>

namespace MultiLevelTests
{
    using LumivexCore::FlatBVHNode;
    using LumivexCore::MultiLevel;

    constexpr int kStatic = 0;
    constexpr int kDynamic = 1;

    // A configuration with one primitive per leaf, so a tree over n triangles has 2n - 1 nodes.
    std::string SingleLeafConfig()
    {
        const std::string path = "multilevel_test_single_leaf.conf";
        std::ofstream(path) << "BVH.MaxPrimsInNode = 1\nBVH.SplitMode = \"SAH\"\nBVH.SAH.BucketCount = 12\n";
        return path;
    }

    // n distinct tiny triangles along a line, far enough apart to keep their centroids apart.
    std::vector<TriangleRecord> Line(int count)
    {
        std::vector<TriangleRecord> triangles(count);
        for (int t = 0; t < count; ++t)
            triangles[t] = Triangle(float(t), 0, 0, t + 0.5f, 0, 0, float(t), 0.5f, 0);
        return triangles;
    }

    // Scenes past the least capacities (1,000,000 node slots and index
    // entries, 16,000 instance records, a top-level region of 16,000 slots):
    // the aggregate sizes its buffers from the counts, so they are built and
    // refreshed.
    struct BeyondTheLeast
    {
        const char* name;
        void (*fill)(HostScene& host);
        int triangleCapacity; // the scene's room
        bool singleLeaf; // built with SingleLeafConfig rather than MultiBVH.conf
    };

    void PrintTo(const BeyondTheLeast& row, std::ostream* os) { *os << row.name; }

    const BeyondTheLeast kBeyondTheLeast[] = {
        {"MoreInstancesThanTheLeastRecords",
         [](HostScene& host) {
             const int node = host.AddNode({Triangle(0, 0, 0, 1, 0, 0, 0, 1, 0)}, kStatic);
             for (int k = 0; k < 16001; ++k)
                 host.scene->CreateInstance(node);
         },
         1, false},
        // 8,001 instances at distinct places need 16,001 top-level nodes.
        {"TopLevelTreeLargerThanTheLeastRegion",
         [](HostScene& host) {
             const int node = host.AddNode({Triangle(0, 0, 0, 1, 0, 0, 0, 1, 0)}, kStatic);
             for (int k = 0; k < 8001; ++k)
                 host.AddInstance(node, Placement(0, 0, 1, 0.0f, 1.0f, 2.0f * k, 0.0f, 0.0f));
         },
         1, false},
        // A Dynamic node reserves two entries per triangle: 984,002 entries
        // after the top-level region.
        {"NodeTreesBeyondTheLeastIndexArray",
         [](HostScene& host) {
             host.AddNode(Line(492001), kDynamic);
             host.AddInstance(0);
         },
         492001, false},
        // 250,000 triangles, one per leaf: 499,999 nodes, and as many reserved again for rebuilds.
        {"NodeTreesBeyondTheLeastNodeBuffer",
         [](HostScene& host) {
             host.AddNode(Line(250000), kDynamic);
             host.AddInstance(0);
         },
         250000, true},
    };

    class MultiLevelBeyondTheLeast : public testing::TestWithParam<BeyondTheLeast>
    {
    };

    TEST_P(MultiLevelBeyondTheLeast, IsBuiltAndRefreshed)
    {
        const BeyondTheLeast& row = GetParam();
        HostScene host(row.triangleCapacity);
        row.fill(host);
        TestSupport::CapturedStdout quiet;
        const std::string config = row.singleLeaf ? SingleLeafConfig() : "MultiBVH.conf";
        MultiLevel aggregate(&TestContext(), host.scene.get(), config);
        aggregate.Refresh();
        quiet.End();
        const uint32_t instances = uint32_t(host.scene->GetInstanceCount());
        EXPECT_LE(aggregate.GetTopLevel().GetNodeCount(), uint64_t(std::max(16000u, 2 * instances - 1)));
        EXPECT_EQ(aggregate.GetNodeRegion(0).rootSlot, int32_t(std::max(16000u, 2 * instances - 1)))
            << "node trees follow the top-level region";
    }

    INSTANTIATE_TEST_SUITE_P(MultiLevelCapacity, MultiLevelBeyondTheLeast, testing::ValuesIn(kBeyondTheLeast),
                             [](const testing::TestParamInfo<BeyondTheLeast>& info) { return info.param.name; });

    TEST(MultiLevelCapacity, AcceptsATopLevelTreeThatFillsItsRegion)
    {
        HostScene host(1);
        const int node = host.AddNode({Triangle(0, 0, 0, 1, 0, 0, 0, 1, 0)}, kStatic);
        for (int k = 0; k < 8000; ++k)
            host.AddInstance(node, Placement(0, 0, 1, 0.0f, 1.0f, 2.0f * k, 0.0f, 0.0f));
        TestSupport::CapturedStdout quiet;
        MultiLevel aggregate(&TestContext(), host.scene.get(), "MultiBVH.conf");
        quiet.End();
        EXPECT_EQ(aggregate.GetTopLevel().GetNodeCount(), 15999u);
    }

    TEST(MultiLevelCapacity, InstancesBuiltAtOnePlaceMaySpreadOnRefresh)
    {
        // 9,000 instances at the identity share one top-level leaf; spread
        // apart, their tree needs 17,999 nodes, which the region was sized for.
        HostScene host(1);
        const int node = host.AddNode({Triangle(0, 0, 0, 1, 0, 0, 0, 1, 0)}, kStatic);
        for (int k = 0; k < 9000; ++k)
            host.AddInstance(node);
        TestSupport::CapturedStdout quiet;
        MultiLevel aggregate(&TestContext(), host.scene.get(), "MultiBVH.conf");
        quiet.End();
        for (int k = 0; k < 9000; ++k)
            host.scene->SetInstanceTransform(k, Placement(0, 0, 1, 0.0f, 1.0f, 2.0f * k, 0.0f, 0.0f).m);
        aggregate.Refresh();
        EXPECT_EQ(aggregate.GetTopLevel().GetNodeCount(), 17999u);
    }

    TEST(MultiLevelCapacity, ADynamicNodeFirstAllZerosTakesItsLaterTrianglesOnRefresh)
    {
        // An unset node is all zeros: its eight triangles share a centroid and
        // the first tree is one leaf. Its region holds any tree over eight
        // triangles, so the spread-out ones are built and uploaded.
        HostScene host(8);
        host.AddNode(std::vector<TriangleRecord>(8, TriangleRecord{}), kDynamic);
        host.AddInstance(0);
        TestSupport::CapturedStdout quiet;
        MultiLevel aggregate(&TestContext(), host.scene.get(), "MultiBVH.conf");
        quiet.End();
        ASSERT_EQ(aggregate.GetBottomLevel(0)->GetNodeCount(), 1u);
        EXPECT_EQ(aggregate.GetNodeRegion(0).slots, 15u);

        host.SetTriangles(0, Line(8));
        aggregate.Refresh();
        const LumivexCore::BVH& rebuilt = *aggregate.GetBottomLevel(0);
        EXPECT_GT(rebuilt.GetNodeCount(), 1u);
        FlatBVHNode stored;
        TestContext().GetQueue().enqueueReadBuffer(aggregate.GetNodeBuffer(), CL_TRUE, 16000 * sizeof(FlatBVHNode),
                                                   sizeof stored, &stored);
        EXPECT_EQ(stored.mOffset, rebuilt.GetNodes()[0].mOffset) << "the device holds the rebuilt tree";
        EXPECT_EQ(stored.mCount, 0) << "the rebuilt root is interior";
    }

    TEST(MultiLevelConfiguration, IsReadOncePerAggregate)
    {
        // In a working directory of its own, whose MultiBVH.conf is replaced
        // after the first Refresh read it: the rebuilds keep what was read
        // (reading it again each frame stalled the game on a large file and
        // ended it on one being edited).
        const std::filesystem::path previous = std::filesystem::current_path();
        char scratch[] = "/tmp/multilevel_config_once_XXXXXX";
        ASSERT_NE(mkdtemp(scratch), nullptr);
        std::filesystem::current_path(scratch);
        std::ofstream("MultiBVH.conf") << "BVH.MaxPrimsInNode = 1\nBVH.SplitMode = \"SAH\"\nBVH.SAH.BucketCount = 12\n";
        std::string failure;
        {
            HostScene host(8);
            host.AddNode(Line(8), kDynamic);
            host.AddInstance(0);
            TestSupport::CapturedStdout quiet;
            try
            {
                MultiLevel aggregate(&TestContext(), host.scene.get(), "MultiBVH.conf");
                aggregate.Refresh();
                std::ofstream("MultiBVH.conf", std::ios::trunc) << "BVH.SplitMode = \"half-written";
                aggregate.Refresh();
                if (aggregate.GetBottomLevel(0)->GetNodeCount() != 15u)
                    failure = "the rebuilt tree does not keep one triangle per leaf";
            }
            catch (const std::exception& error)
            {
                failure = error.what();
            }
            quiet.End();
        }
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(scratch);
        EXPECT_EQ(failure, "");
    }

    TEST(MultiLevelCapacity, RefusesASceneWithoutInstances)
    {
        HostScene host(1);
        host.AddNode({Triangle(0, 0, 0, 1, 0, 0, 0, 1, 0)}, kStatic);
        EXPECT_THROW(MultiLevel(&TestContext(), host.scene.get(), "MultiBVH.conf"), std::invalid_argument);
    }
}
