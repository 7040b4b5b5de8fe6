// Where the two-level aggregate puts its trees: the reserved top-level region,
// node trees packed after it in node order, doubled regions for Dynamic nodes,
// and the instance records.

#include "Lumivex/Aggregates/MultiLevel.h"
#include "Lumivex/Graph/Trees/BVH.h"
#include "tests/multilevel/HostScene.h"
#include "tests/multilevel/IndexReadBack.h"
#include "tests/multilevel/TestGeometry.h"
#include "tests/support/CapturedStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>

namespace MultiLevelTests
{
    using LumivexCore::FlatBVHNode;
    using LumivexCore::MultiLevel;

    // Node types as the plain integers HostScene::AddNode takes. A kDynamic node may get new
    // triangles that Refresh picks up; the layout also reserves more room for it than for a
    // kStatic one.
    constexpr int kStatic = 0;
    constexpr int kDynamic = 1;

    // count triangles along x, one unit apart, so every tree has several nodes.
    std::vector<TriangleRecord> Row(int count, float y = 0.0f)
    {
        // Triangle t spans x from t to t + 0.5 and y from y to y + 0.5 in the plane z = 0, so
        // Row(10) has the box x 0 to 9.5. Neighbours never touch, and rows given different y can
        // be told apart by their bounds.
        std::vector<TriangleRecord> triangles;
        for (int t = 0; t < count; ++t)
            triangles.push_back(Triangle(float(t), y, 0, t + 0.5f, y, 0, float(t), y + 0.5f, 0));
        return triangles;
    }

    std::vector<FlatBVHNode> ReadNodes(const MultiLevel& aggregate, uint32_t first, uint32_t count)
    {
        // first and count are in nodes, not bytes. The read blocks (CL_TRUE), so the vector is
        // filled before it is returned; what comes back is the device's copy, not the host trees.
        std::vector<FlatBVHNode> nodes(count);
        TestContext().GetQueue().enqueueReadBuffer(aggregate.GetNodeBuffer(), CL_TRUE, first * sizeof(FlatBVHNode),
                                                   count * sizeof(FlatBVHNode), nodes.data());
        return nodes;
    }

    // The entries of node i's region are exactly its scene triangle numbers.
    void ExpectEntriesAreNodeTriangles(const MultiLevel& aggregate, HostScene& host, int node)
    {
        // Only the entries in use are read, starting at the region's first index; the spare half
        // of a Dynamic region is left out.
        const int count = host.scene->GetNodeTriangleCount(node);
        std::vector<int32_t> entries = ReadIndices(aggregate, aggregate.GetNodeRegion(node).firstIndex, count);
        // A tree build may reorder entries, so they are sorted before the comparison. Equality
        // with a gapless run then rules out missing, repeated and foreign triangles: a node of 20
        // triangles whose first is number 10 must give exactly 10 to 29.
        std::sort(entries.begin(), entries.end());
        std::vector<int32_t> expected(count);
        std::iota(expected.begin(), expected.end(), host.scene->GetNodeFirstTriangle(node));
        EXPECT_EQ(entries, expected) << "node " << node;
    }

    // One parameter of TwoNodeLayout. The name becomes part of the test's name, so it must be
    // unique and hold only characters GoogleTest accepts there; firstNodeType is kStatic or
    // kDynamic.
    struct LayoutCase
    {
        const char* name;
        int firstNodeType;
    };

    // GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
    // failure messages instead of the struct's raw bytes.
    void PrintTo(const LayoutCase& layout, std::ostream* out) { *out << layout.name; }

    // Holds no state; it exists because TEST_P needs a fixture class that supplies GetParam().
    class TwoNodeLayout : public ::testing::TestWithParam<LayoutCase>
    {
    };

    // Two nodes of 10 and 20 triangles: node trees start at slot and entry
    // 16,000; a Dynamic first node reserves two entries per triangle and the
    // 19 slots any tree over its 10 triangles fits in.
    TEST_P(TwoNodeLayout, NodeTreesFollowTheTopLevelRegion)
    {
        HostScene host(30);
        const int first = host.AddNode(Row(10), GetParam().firstNodeType);
        const int second = host.AddNode(Row(20, 2.0f), kStatic);
        host.AddInstance(first);
        host.AddInstance(second);
        MultiLevel aggregate(&TestContext(), host.scene.get(), "MultiBVH.conf");

        // The expected offsets are derived from the first node's type, so one test body serves
        // both cases. The second node is Static in both and takes just what it needs.
        const bool dynamic = GetParam().firstNodeType == kDynamic;
        const uint32_t firstNodes = uint32_t(aggregate.GetBottomLevel(0)->GetNodeCount());
        const uint32_t factor = dynamic ? 2 : 1;
        // A binary tree with one triangle per leaf has the most nodes: 10 leaves and 9 inner
        // nodes, 2 * 10 - 1 = 19. A Static tree is never rebuilt, so its actual node count is
        // enough.
        const uint32_t firstSlots = dynamic ? 19 : firstNodes;
        EXPECT_EQ(aggregate.GetNodeRegion(0).rootSlot, 16000);
        EXPECT_EQ(aggregate.GetNodeRegion(0).firstIndex, 16000u);
        // With a Dynamic first node the second root sits at slot 16,019 and its entries start at
        // 16,020; with a Static one the entries start at 16,010 and the slot depends on how many
        // nodes the first tree has.
        EXPECT_EQ(aggregate.GetNodeRegion(1).rootSlot, int32_t(16000 + firstSlots));
        EXPECT_EQ(aggregate.GetNodeRegion(1).firstIndex, 16000u + factor * 10);
        EXPECT_EQ(aggregate.GetNodeRegion(0).reservedEntries, factor * 10);
        EXPECT_EQ(aggregate.GetNodeRegion(0).usedEntries, 10u);
        // The total counts reserved entries, not used ones: 16,030 when both nodes are Static,
        // 16,040 when the first is Dynamic.
        EXPECT_EQ(aggregate.GetIndexCount(), 16000u + factor * 10 + 20);
        EXPECT_EQ(aggregate.GetNodeCount(),
                  16000u + firstSlots + uint32_t(aggregate.GetBottomLevel(1)->GetNodeCount()));
        ExpectEntriesAreNodeTriangles(aggregate, host, 0);
        ExpectEntriesAreNodeTriangles(aggregate, host, 1);

        // Node trees were uploaded where their offsets say, child slots included.
        for (int node = 0; node < 2; ++node)
        {
            const LumivexCore::BVH& tree = *aggregate.GetBottomLevel(node);
            const std::vector<FlatBVHNode> stored =
                ReadNodes(aggregate, aggregate.GetNodeRegion(node).rootSlot, uint32_t(tree.GetNodeCount()));
            for (uint32_t s = 0; s < stored.size(); ++s)
            {
                // The host tree's own nodes already carry offsets into the shared buffers, so they
                // must equal the uploaded ones without any shift.
                EXPECT_EQ(stored[s].mOffset, tree.GetNodes()[s].mOffset);
                // For an inner node mOffset is the slot of its second child. That lies after the
                // root of the same tree, so an offset still relative to the tree would be far
                // below the root slot and fail here.
                if (!stored[s].IsLeaf())
                    EXPECT_GT(stored[s].mOffset, aggregate.GetNodeRegion(node).rootSlot) << "second-child slots are absolute";
                else
                    EXPECT_GT(stored[s].mCount, 0) << "node-tree leaves keep positive counts";
            }
        }

        // Top level at slot 0 with negated leaf counts; each leaf names one instance.
        const std::vector<FlatBVHNode> top = ReadNodes(aggregate, 0, uint32_t(aggregate.GetTopLevel().GetNodeCount()));
        // The two rows have different box centroids, x 4.75 against 9.75, so their instances can
        // be split into separate leaves.
        int leaves = 0;
        for (const FlatBVHNode& node : top)
            if (node.IsLeaf())
            {
                ++leaves;
                // The negated count marks a top-level leaf: -1 is one instance, while a positive
                // count in a node tree is a number of triangles.
                EXPECT_EQ(node.mCount, -1);
            }
        EXPECT_EQ(leaves, 2);

        if (dynamic)
        {
            // The new row has 10 triangles like the old one, so the rebuilt tree still fits the 19
            // slots and 20 entries reserved at construction.
            host.SetTriangles(0, Row(10, 5.0f));
            aggregate.Refresh();
            EXPECT_EQ(aggregate.GetNodeRegion(0).usedEntries, 10u);
            EXPECT_EQ(aggregate.GetNodeRegion(0).reservedEntries, 20u) << "a rebuild keeps its region";
            EXPECT_EQ(aggregate.GetNodeRegion(1).rootSlot, int32_t(16000 + firstSlots)) << "regions never move";
            EXPECT_EQ(aggregate.GetNodeRegion(1).firstIndex, 16020u);
            ExpectEntriesAreNodeTriangles(aggregate, host, 0);
            // The first row started at y = 0, so a minimum of 5 can only come from the replaced
            // triangles. 5 is exact in float, hence no tolerance.
            EXPECT_EQ(aggregate.GetBottomLevel(0)->GetBounds().mMin.y, 5.0f) << "the rebuilt tree sees the new triangles";
        }
    }

    // The lambda names the instances after their case, giving test names that end in /BothStatic
    // and /FirstDynamic rather than /0 and /1.
    INSTANTIATE_TEST_SUITE_P(NodeTypes, TwoNodeLayout,
                             ::testing::Values(LayoutCase{"BothStatic", kStatic}, LayoutCase{"FirstDynamic", kDynamic}),
                             [](const auto& info) { return std::string(info.param.name); });

    TEST(MultiLevelInstances, RecordsNameTheRootAndHoldTheInverse)
    {
        HostScene host(10);
        const int node = host.AddNode(Row(10), kStatic);
        host.AddInstance(node);
        // Rotation about z, a scale of 2 and a move by (3, -1, 4) together: an inverse that
        // dropped any of these would miss the tolerance below.
        const Matrix4 placed = Placement(0, 0, 1, 0.5f, 2.0f, 3.0f, -1.0f, 4.0f);
        host.AddInstance(node, placed);
        MultiLevel aggregate(&TestContext(), host.scene.get(), "MultiBVH.conf");

        // Two instances of one node share its tree.
        EXPECT_EQ(aggregate.GetInstance(0).mRootSlot, 16000);
        EXPECT_EQ(aggregate.GetInstance(1).mRootSlot, 16000);

        // The inverse of the identity must come out exactly, so the floats are compared without
        // tolerance. A negative zero would still pass, as it compares equal to zero.
        const Matrix4 identity = Matrix4::Identity();
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(aggregate.GetInstance(0).mWorldToNode[i], identity.m[i]) << "float " << i;

        // The stored inverse undoes the placement.
        Matrix4 inverse;
        std::copy(aggregate.GetInstance(1).mWorldToNode, aggregate.GetInstance(1).mWorldToNode + 16, inverse.m);
        // w is 1 so that the translation acts on the point; with w = 0 only rotation and scale
        // would be tested.
        const LumivexCore::float4 p{1.5f, -2.0f, 0.25f, 1.0f};
        // Node space to world by the placement first, then back by the stored matrix.
        const LumivexCore::float4 back = LumivexCore::Transform(inverse, LumivexCore::Transform(placed, p));
        EXPECT_NEAR(back.x, p.x, 1e-5f);
        EXPECT_NEAR(back.y, p.y, 1e-5f);
        EXPECT_NEAR(back.z, p.z, 1e-5f);

        // Records past the instance count keep the identity.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(aggregate.GetInstance(2).mWorldToNode[i], identity.m[i]);
    }

    // The trace kernel reads the texture table's size from record 0 of the
    // instance buffer; a refresh uploads the records again and must carry it.
    TEST(MultiLevelInstances, RefreshKeepsTheTextureCountOfRecordZero)
    {
        HostScene host(10);
        const int node = host.AddNode(Row(10), kDynamic);
        host.AddInstance(node);
        // The second instance gives the buffer a used record 1, where the count must stay 0.
        host.AddInstance(node, Placement(0, 1, 0, 0.5f, 4.0f, 0.0f, 0.0f, 1.0f));
        MultiLevel aggregate(&TestContext(), host.scene.get(), "MultiBVH.conf");
        // Set before Refresh, so the value has to survive the upload that Refresh makes.
        aggregate.SetTextureCount(7);
        aggregate.Refresh();

        // Read from the device rather than through GetInstance, because the host copy could be
        // right while the upload lost the count.
        LumivexCore::InstanceRecord records[2];
        TestContext().GetQueue().enqueueReadBuffer(aggregate.GetInstanceBuffer(), CL_TRUE, 0, sizeof(records),
                                                   records);
        EXPECT_EQ(aggregate.GetTextureCount(), 7);
        EXPECT_EQ(records[0].mTextureCount, 7);
        EXPECT_EQ(records[0].mRootSlot, 16000);
        EXPECT_EQ(records[1].mTextureCount, 0) << "only the first record carries it";
    }

    TEST(MultiLevelInstances, ConstructionPrintsTheCornersOfInstanceZeroOnly)
    {
        HostScene host(10);
        // The triangle's box runs from (0, 0, 0) to (1, 2, 3). Its three different extents make
        // swapped axes show up in the printed corners.
        const int node = host.AddNode({Triangle(0, 0, 0, 1, 0, 0, 0, 2, 3)}, kStatic);
        // Angle 0 and scale 1 leave a pure move, so the printed numbers can be matched as exact
        // text.
        host.AddInstance(node, Placement(0, 0, 1, 0.0f, 1.0f, 10.0f, 0.0f, 0.0f));
        // Present only to show that it prints nothing: corners of both instances would make 16
        // lines of each kind instead of 8.
        host.AddInstance(node);

        // The capture must start before the aggregate is built, since the constructor does the
        // printing.
        TestSupport::CapturedStdout console;
        MultiLevel aggregate(&TestContext(), host.scene.get(), "MultiBVH.conf");
        const std::string built = console.End();
        // Corner 0 is the box's minimum, corner 7 its maximum, moved by +10 in x.
        EXPECT_NE(built.find("Before: 0 0.000000 0.000000 0.000000\nAfter: 0 10.000000 0.000000 0.000000\n"),
                  std::string::npos)
            << built;
        EXPECT_NE(built.find("Before: 7 1.000000 2.000000 3.000000\nAfter: 7 11.000000 2.000000 3.000000\n"),
                  std::string::npos);
        std::size_t before = 0, after = 0;
        // Each search resumes one character past the last match, so every occurrence is counted
        // once and the loop ends at npos.
        for (std::size_t at = built.find("Before: "); at != std::string::npos; at = built.find("Before: ", at + 1))
            ++before;
        for (std::size_t at = built.find("After: "); at != std::string::npos; at = built.find("After: ", at + 1))
            ++after;
        EXPECT_EQ(before, 8u);
        EXPECT_EQ(after, 8u);

        TestSupport::CapturedStdout refreshConsole;
        aggregate.Refresh();
        EXPECT_EQ(refreshConsole.End(), "") << "Refresh and its builds print nothing";
    }

    TEST(MultiLevelInstances, IdentityInstanceGetsTheNodeBoxAsWorldBox)
    {
        HostScene host(10);
        const int node = host.AddNode(Row(10), kStatic);
        host.AddInstance(node);
        MultiLevel aggregate(&TestContext(), host.scene.get(), "MultiBVH.conf");
        // With a single instance the top level's bounds are that instance's world box. The
        // identity transform adds no rounding, so the boxes must agree exactly.
        const LumivexCore::AABB& nodeBox = aggregate.GetBottomLevel(0)->GetBounds();
        const LumivexCore::AABB& worldBox = aggregate.GetTopLevel().GetBounds();
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_EQ(worldBox.mMin[axis], nodeBox.mMin[axis]);
            EXPECT_EQ(worldBox.mMax[axis], nodeBox.mMax[axis]);
        }
    }

    // A node without triangles has no tree to build: it gets an empty region,
    // and its instances name no root, so the trace skips them.
    TEST(MultiLevelInstances, NodeWithoutTrianglesGetsNoTree)
    {
        HostScene host(10);
        // The empty node comes first and is Dynamic, so both the packing of the next node and the
        // rebuild in Refresh have to cope with it.
        const int empty = host.AddNode({}, kDynamic);
        const int row = host.AddNode(Row(10), kStatic);
        host.AddInstance(empty, Placement(0, 0, 1, 0.0f, 1.0f, 5.0f, 0.0f, 0.0f));
        host.AddInstance(row);
        MultiLevel aggregate(&TestContext(), host.scene.get(), "MultiBVH.conf");
        EXPECT_EQ(aggregate.GetNodeRegion(0).rootSlot, -1);
        EXPECT_EQ(aggregate.GetNodeRegion(0).reservedEntries, 0u);
        // The empty node takes no slot and no entry, so the next node starts right where the node
        // trees begin.
        EXPECT_EQ(aggregate.GetNodeRegion(1).rootSlot, 16000);
        EXPECT_EQ(aggregate.GetNodeRegion(1).firstIndex, 16000u);
        EXPECT_EQ(aggregate.GetInstance(0).mRootSlot, -1);
        EXPECT_EQ(aggregate.GetInstance(1).mRootSlot, 16000);
        // Refresh rebuilds Dynamic nodes, yet must not give this one a root while it has no
        // triangles.
        aggregate.Refresh();
        EXPECT_EQ(aggregate.GetNodeRegion(0).rootSlot, -1);
    }

    TEST(MultiLevelRefresh, KeepsTheScenesTriangleCountAndLeavesStaticRegionsAlone)
    {
        HostScene host(40);
        // The Static node is added first so that its tree starts at slot 16,000, the slot read
        // before and after the Refresh.
        const int fixed = host.AddNode(Row(30), kStatic);
        const int moving = host.AddNode(Row(10, 3.0f), kDynamic);
        host.AddInstance(fixed);
        host.AddInstance(moving);
        MultiLevel aggregate(&TestContext(), host.scene.get(), "MultiBVH.conf");
        const std::vector<FlatBVHNode> staticBefore =
            ReadNodes(aggregate, 16000, uint32_t(aggregate.GetBottomLevel(0)->GetNodeCount()));

        host.SetTriangles(1, Row(10, -3.0f));
        aggregate.Refresh();
        // 30 + 10 triangles: replacing a node's triangles must not add to the count.
        EXPECT_EQ(aggregate.GetTriangleCount(), 40);
        const std::vector<FlatBVHNode> staticAfter = ReadNodes(aggregate, 16000, uint32_t(staticBefore.size()));
        // Compared byte by byte, so a change to any field of a Static node shows, not just to its
        // offsets.
        EXPECT_EQ(0, std::memcmp(staticBefore.data(), staticAfter.data(), staticBefore.size() * sizeof(FlatBVHNode)));
    }

    // After a Refresh the device holds every triangle's test records as the
    // scene's triangles now give them, and each Dynamic region's entries
    // name its own triangles: for Dynamic nodes that follow one another (one
    // run, written together) and for one apart from them, with Static nodes
    // around them left as they were.
    TEST(MultiLevelRefresh, WritesTheRecordsAndEntriesOfEveryDynamicNode)
    {
        HostScene host(80);
        // Nodes 1 and 2 form the run and node 4 stands alone, with Static nodes 0 and 3 before
        // each. 5 nodes of 16 triangles fill the capacity of 80.
        const int types[] = {kStatic, kDynamic, kDynamic, kStatic, kDynamic};
        for (int node = 0; node < 5; ++node)
        {
            // The returned number is not kept: nodes are numbered in the order they are added, so
            // the loop counter serves as the node's number here and below.
            host.AddNode(Row(16, float(node)), types[node]);
            host.AddInstance(node);
        }
        MultiLevel aggregate(&TestContext(), host.scene.get(), "MultiBVH.conf");
        for (int node = 0; node < 5; ++node)
            if (types[node] == kDynamic)
                host.SetTriangles(node, Transformed(Row(16, float(node)), Placement(0, 0, 1, 0.5f, 1.5f, 2, 1, 0)));
        aggregate.Refresh();

        // Node -1 stands for the whole scene, so the check covers Static triangles as well as
        // rewritten ones.
        const size_t count = size_t(host.scene->GetNodeTriangleCount(-1));
        // Computed after the Refresh from the scene's present triangles; records left from
        // construction would differ for the Dynamic nodes.
        const LumivexCore::TriangleTestRecords expected =
            LumivexCore::ComputeTriangleTestRecords(host.scene->GetNodeTriangles(-1), count);
        std::vector<LumivexCore::TriangleTransform> transforms(count);
        std::vector<LumivexCore::TriangleCorners> corners(count);
        cl::CommandQueue& queue = TestContext().GetQueue();
        // One buffer holds both kinds of record: all transforms first, then all corners. The
        // second read therefore starts count transforms into the buffer.
        queue.enqueueReadBuffer(aggregate.GetTriangleTestBuffer(), CL_TRUE, 0,
                                count * sizeof(LumivexCore::TriangleTransform), transforms.data());
        queue.enqueueReadBuffer(aggregate.GetTriangleTestBuffer(), CL_TRUE,
                                count * sizeof(LumivexCore::TriangleTransform),
                                count * sizeof(LumivexCore::TriangleCorners), corners.data());
        for (size_t t = 0; t < count; ++t)
        {
            // Bits are compared, not values within a tolerance: the device must hold exactly what
            // the host function computes from the same triangles.
            EXPECT_EQ(0, std::memcmp(&transforms[t], &expected.transforms[t], sizeof(transforms[t])))
                << "transform of triangle " << t;
            EXPECT_EQ(0, std::memcmp(&corners[t], &expected.corners[t], sizeof(corners[t])))
                << "corners of triangle " << t;
        }
        // Static nodes are included, so entries written past the end of a Dynamic run into a
        // neighbour's region would be noticed.
        for (int node = 0; node < 5; ++node)
            ExpectEntriesAreNodeTriangles(aggregate, host, node);
    }
}
