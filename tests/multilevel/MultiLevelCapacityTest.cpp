// Every fixed capacity of the two-level aggregate is checked before anything
// is written, and refused with std::length_error naming what did not fit.

#include "Lumivex/Aggregates/MultiLevel.h"
#include "Lumivex/Graph/Trees/BVH.h"
#include "tests/multilevel/HostScene.h"
#include "tests/multilevel/TestGeometry.h"
#include "tests/support/CapturedStdout.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace MultiLevelTests
{
    using LumivexCore::FlatBVHNode;
    using LumivexCore::MultiLevel;

    constexpr int kStatic = 0;
    constexpr int kDynamic = 1;

    // The message of the length_error thrown by building the aggregate ("" if none).
    std::string Refusal(HostScene& host, const std::string& config = "MultiBVH.conf")
    {
        try
        {
            MultiLevel aggregate(&TestContext(), host.scene.get(), config);
        }
        catch (const std::length_error& error)
        {
            return error.what();
        }
        return "";
    }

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

    // A scene whose build overflows one capacity, and the words of the refusal.
    struct Overflow
    {
        const char* name;
        void (*fill)(HostScene& host);
        int triangleCapacity; // the scene's room
        bool singleLeaf; // built with SingleLeafConfig rather than MultiBVH.conf
        const char* refusal;
    };

    void PrintTo(const Overflow& row, std::ostream* os) { *os << row.name; }

    const Overflow kOverflows[] = {
        {"MoreInstancesThanRecords",
         [](HostScene& host) {
             const int node = host.AddNode({Triangle(0, 0, 0, 1, 0, 0, 0, 1, 0)}, kStatic);
             for (int k = 0; k < 16001; ++k)
                 host.scene->CreateInstance(node);
         },
         1, false, "16001 instances"},
        // 8,001 instances at distinct places need 16,001 top-level nodes.
        {"TopLevelTreeLargerThanItsRegion",
         [](HostScene& host) {
             const int node = host.AddNode({Triangle(0, 0, 0, 1, 0, 0, 0, 1, 0)}, kStatic);
             for (int k = 0; k < 8001; ++k)
                 host.AddInstance(node, Placement(0, 0, 1, 0.0f, 1.0f, 2.0f * k, 0.0f, 0.0f));
         },
         1, false, "top-level tree needs 16001 nodes"},
        // A Dynamic node reserves two entries per triangle: 492,001 triangles
        // need 984,002 entries after the top-level region, two more than exist.
        {"NodeTreesBeyondTheIndexArray",
         [](HostScene& host) {
             host.AddNode(Line(492001), kDynamic);
             host.AddInstance(0);
         },
         492001, false, "index array holds 1000000"},
        // 250,000 triangles, one per leaf: 499,999 nodes, doubled for a Dynamic node.
        {"NodeTreesBeyondTheNodeBuffer",
         [](HostScene& host) {
             host.AddNode(Line(250000), kDynamic);
             host.AddInstance(0);
         },
         250000, true, "node buffer holds 1000000"},
    };

    class MultiLevelOverflow : public testing::TestWithParam<Overflow>
    {
    };

    TEST_P(MultiLevelOverflow, IsRefusedNamingWhatDidNotFit)
    {
        const Overflow& row = GetParam();
        HostScene host(row.triangleCapacity);
        row.fill(host);
        const std::string message = row.singleLeaf ? Refusal(host, SingleLeafConfig()) : Refusal(host);
        EXPECT_NE(message.find(row.refusal), std::string::npos) << message;
    }

    INSTANTIATE_TEST_SUITE_P(MultiLevelCapacity, MultiLevelOverflow, testing::ValuesIn(kOverflows),
                             [](const testing::TestParamInfo<Overflow>& info) { return info.param.name; });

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

    TEST(MultiLevelCapacity, RefusesARebuiltTreeLargerThanItsRegionAndKeepsTheUploadedOne)
    {
        // Eight copies of one triangle share a centroid: the first tree is one
        // leaf, so the node's region holds two slots. Spread apart, the rebuilt
        // tree needs more.
        HostScene host(8);
        host.AddNode(std::vector<TriangleRecord>(8, Triangle(0, 0, 0, 1, 0, 0, 0, 1, 0)), kDynamic);
        host.AddInstance(0);
        TestSupport::CapturedStdout quiet;
        MultiLevel aggregate(&TestContext(), host.scene.get(), "MultiBVH.conf");
        quiet.End();
        ASSERT_EQ(aggregate.GetBottomLevel(0)->GetNodeCount(), 1u);

        host.SetTriangles(0, Line(8));
        try
        {
            aggregate.Refresh();
            FAIL() << "a rebuilt tree larger than its region must be refused";
        }
        catch (const std::length_error& error)
        {
            EXPECT_NE(std::string(error.what()).find("rebuilt tree of node 0"), std::string::npos) << error.what();
        }
        FlatBVHNode stored;
        TestContext().GetQueue().enqueueReadBuffer(aggregate.GetNodeBuffer(), CL_TRUE, 16000 * sizeof(FlatBVHNode),
                                                   sizeof stored, &stored);
        EXPECT_EQ(stored.mCount, 8) << "the device keeps the previous tree";
        EXPECT_EQ(aggregate.GetBottomLevel(0)->GetNodeCount(), 1u);
    }

    TEST(MultiLevelCapacity, RefusesASceneWithoutInstances)
    {
        HostScene host(1);
        host.AddNode({Triangle(0, 0, 0, 1, 0, 0, 0, 1, 0)}, kStatic);
        EXPECT_THROW(MultiLevel(&TestContext(), host.scene.get(), "MultiBVH.conf"), std::invalid_argument);
    }
}
