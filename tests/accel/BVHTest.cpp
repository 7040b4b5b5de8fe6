/*
 * Builds trees over synthetic boxes through the BVH constructor, with the split mode and leaf size
 * taken from a temporary configuration text, and checks what comes out. Most tests follow one
 * path: make boxes, build, hand tree, boxes and layout parameters to a shared validity check, then
 * look at the few nodes or index entries the case is about. Tests that compare two builds do so
 * byte for byte. Where an external index array is used, sentinel values in it show which slots a
 * build touched. Console output is captured around the build and ended before it is compared.
 */
#include "BVHCheck.h"
#include "TestFiles.h"

#include "Lumivex/Graph/Trees/BVH.h"
#include "../support/CapturedStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <regex>
#include <stdexcept>

namespace
{
    using AccelTest::BVHConfigText;
    using AccelTest::InArray;
    using AccelTest::TempFile;
    using LumivexCore::AABB;
    using LumivexCore::BVH;
    using LumivexCore::FlatBVHNode;
    using LumivexCore::float4;

    // The strings serve twice: they go into the configuration text as the split mode, and they
    // become test name suffixes, so they may hold only letters, digits and underscores.
    const char* const kModes[] = {"EQUAL_COUNTS", "MIDDLE", "SAH", "SPLIT_SAH", "HLBVH"};

    // The point is the box's centre, so two calls with one point and different half sizes give
    // different boxes with the same centre. The default of 0.25 keeps boxes at neighbouring whole
    // coordinates apart: 0 spans -0.25 to 0.25 and 1 spans 0.75 to 1.25.
    AABB PointBox(float x, float y = 0, float z = 0, float halfSize = 0.25f)
    {
        return {{x - halfSize, y - halfSize, z - halfSize, 1}, {x + halfSize, y + halfSize, z + halfSize, 1}};
    }

    // Boxes of small random triangles in clusters, some of them thin or flat,
    // plus a few duplicates so some centroids coincide.
    std::vector<AABB> RandomBoxes(size_t count, unsigned seed)
    {
        // A fixed seed gives the same boxes on every run with one standard library. The
        // distributions' algorithm is left to the implementation, so another library may give
        // other boxes; tests should not depend on particular coordinates.
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> position(-50.0f, 50.0f);
        std::uniform_real_distribution<float> offset(-1.0f, 1.0f);
        std::vector<AABB> boxes;
        // Each pass makes one cluster of up to 16 triangles around a new centre. The inner loop
        // tests the size too, so exactly count boxes come back even if the last cluster is cut
        // short, and a count of zero gives an empty vector.
        while (boxes.size() < count)
        {
            // Braces evaluate their elements from left to right, which fixes the order of the
            // random draws; function arguments would not. The factor 0.2 flattens the scene:
            // centres span -10 to 10 in y but -50 to 50 in x and z.
            float4 center = {position(random), position(random) * 0.2f, position(random), 1};
            for (int i = 0; i < 16 && boxes.size() < count; ++i)
            {
                float4 p0 = {center.x + offset(random), center.y + offset(random), center.z + offset(random), 1};
                float4 p1 = {p0.x + offset(random), p0.y, p0.z + offset(random), 1};
                float4 p2 = {p0.x + offset(random), p0.y + offset(random), p0.z, 1};
                boxes.push_back(AABB::OfTriangle(p0, p1, p2));
                // True for i = 3 and i = 10, so a full cluster gives 18 boxes. The size is tested
                // again because the push just above may have taken the last place.
                if (i % 7 == 3 && boxes.size() < count)
                    boxes.push_back(boxes.back());
            }
        }
        return boxes;
    }

    // The configuration object lives only until the return, so the tests look at the tree after it
    // is gone. With the default parameters the tree uses an index array of its own; a test that
    // passes an external array keeps that array alive itself.
    std::unique_ptr<BVH> Build(const std::string& mode, int maxPrims, const std::vector<AABB>& boxes,
                               const BVH::Parameters& parameters = {})
    {
        TempFile config(BVHConfigText(mode, maxPrims));
        return std::make_unique<BVH>(config.Path(), boxes, static_cast<uint32_t>(boxes.size()), parameters);
    }

    // Leaves every other parameter at its default, so two builds through this helper differ in
    // their thread count alone.
    BVH::Parameters OnThreads(unsigned threads)
    {
        BVH::Parameters parameters;
        parameters.threads = threads;
        return parameters;
    }

    // Primitives under a node, in leaf order.
    std::vector<int32_t> PrimitivesUnder(const BVH& tree, int64_t slot, int32_t nodeOffset = 0)
    {
        // The slot counts from the start of this tree's own nodes, whatever offset the stored
        // child links carry.
        const FlatBVHNode& node = tree.GetNodes()[slot];
        if (node.IsLeaf())
        {
            // Top-level leaves store their count negated, so the sign is dropped before it is used
            // as a length. For a leaf, mOffset is a position in the index array, not a node slot.
            int32_t count = std::abs(node.mCount);
            return std::vector<int32_t>(tree.GetIndices() + node.mOffset, tree.GetIndices() + node.mOffset + count);
        }
        // The first child has no stored link: it lies directly after its parent. Only the second
        // child's slot is kept, in mOffset, and it includes the node slot offset of the build;
        // with an offset of 16000 a stored 16005 means slot 5 here.
        std::vector<int32_t> first = PrimitivesUnder(tree, slot + 1, nodeOffset);
        std::vector<int32_t> second = PrimitivesUnder(tree, node.mOffset - nodeOffset, nodeOffset);
        first.insert(first.end(), second.begin(), second.end());
        return first;
    }

    // Each test of this suite runs once per entry of kModes, with GetParam() giving the mode's
    // name.
    class BVHEveryMode : public testing::TestWithParam<const char*>
    {
    };

    // Leaf size 1 forces splitting as far as centroids allow, while 4 lets nodes end early, so
    // both kinds of leaf go through the validity check.
    TEST_P(BVHEveryMode, OwnIndexArrayKeepsInvariants)
    {
        for (int maxPrims : {1, 4})
        {
            std::vector<AABB> boxes = RandomBoxes(5000, 7);
            std::unique_ptr<BVH> tree = Build(GetParam(), maxPrims, boxes);
            // Without an external array the capacity is exactly one entry per box, with no room to
            // spare.
            EXPECT_EQ(tree->GetIndexCapacity(), boxes.size());
            AccelTest::ExpectValidBVH(*tree, boxes, {});
            // A binary tree with n leaves has 2n - 1 nodes, and no leaf is empty, so 5000 boxes
            // give at most 9999 nodes.
            EXPECT_LT(tree->GetNodeCount(), 2 * boxes.size());
        }
    }

    // Two builds from the same input must agree in every byte, so neither thread timing nor
    // uninitialised bytes may reach the nodes.
    TEST_P(BVHEveryMode, LargeBuildsAreValidAndRepeatable)
    {
        // Large enough for subtrees to be built on a second thread.
        std::vector<AABB> boxes = RandomBoxes(60000, 5);
        std::unique_ptr<BVH> first = Build(GetParam(), 4, boxes);
        std::unique_ptr<BVH> second = Build(GetParam(), 4, boxes);
        AccelTest::ExpectValidBVH(*first, boxes, {});
        ASSERT_EQ(first->GetNodeCount(), second->GetNodeCount());
        // The node counts were asserted equal first; otherwise this comparison could read past the
        // end of the shorter array.
        EXPECT_EQ(std::memcmp(first->GetNodes(), second->GetNodes(), first->GetNodeCount() * sizeof(FlatBVHNode)), 0);
        EXPECT_TRUE(std::equal(first->GetIndices(), first->GetIndices() + boxes.size(), second->GetIndices()));
    }

    TEST_P(BVHEveryMode, EightThreadsBuildTheOneThreadTree)
    {
        // Large enough for the root and its children to share their boxes,
        // binning and partition among threads. Some bounds are zeros of
        // either sign, which a union keeps depending on the order it meets them.
        std::vector<AABB> boxes = RandomBoxes(400000, 23);
        // The step is odd, so i alternates between even and odd and the zeros between both signs:
        // 0 gives +0, 997 gives -0, 1994 gives +0. In all 402 boxes change.
        for (size_t i = 0; i < boxes.size(); i += 997)
        {
            const float zero = i % 2 ? -0.0f : 0.0f;
            // Setting the lower y bound to zero could turn a box below the plane upside down, so
            // the upper bound is raised to at least zero. In x the lower bound only ever moves
            // down, which keeps minimum below maximum without touching the other side.
            boxes[i].mMin.y = zero;
            boxes[i].mMax.y = std::max(boxes[i].mMax.y, 0.0f);
            boxes[i].mMin.x = std::min(boxes[i].mMin.x, zero);
        }
        BVH::Parameters one;
        one.threads = 1;
        BVH::Parameters eight;
        eight.threads = 8;
        std::unique_ptr<BVH> serial = Build(GetParam(), 4, boxes, one);
        std::unique_ptr<BVH> parallel = Build(GetParam(), 4, boxes, eight);
        ASSERT_EQ(serial->GetNodeCount(), parallel->GetNodeCount());
        // A float comparison would hold -0 and +0 equal; comparing bytes also catches a union that
        // met its boxes in another order.
        EXPECT_EQ(std::memcmp(serial->GetNodes(), parallel->GetNodes(), serial->GetNodeCount() * sizeof(FlatBVHNode)),
                  0);
        EXPECT_TRUE(std::equal(serial->GetIndices(), serial->GetIndices() + boxes.size(), parallel->GetIndices()));
    }

    TEST_P(BVHEveryMode, EightThreadsBuildTheOneThreadTreeOfSingleLeaves)
    {
        // Distinct centroids and leaves of one: the tree has the most nodes
        // it can (2 n - 1), and the threads' blocks fill the build's room for
        // nodes to its end.
        std::vector<AABB> boxes;
        // A grid of 400 columns and 300 rows at whole coordinates: box 401 lies at (1, 1). These
        // values are exact in a float, so no two centroids coincide and each box can get a leaf of
        // its own.
        for (int i = 0; i < 120000; ++i)
            boxes.push_back(PointBox(float(i % 400), float(i / 400)));
        std::unique_ptr<BVH> serial = Build(GetParam(), 1, boxes, OnThreads(1));
        std::unique_ptr<BVH> parallel = Build(GetParam(), 1, boxes, OnThreads(8));
        AccelTest::ExpectValidBVH(*parallel, boxes, {});
        // 120000 leaves need 119999 inner nodes, 239999 together. A smaller count would mean that
        // some leaf holds more than one box and that the case no longer fills the node storage.
        ASSERT_EQ(parallel->GetNodeCount(), 2 * boxes.size() - 1);
        EXPECT_EQ(std::memcmp(serial->GetNodes(), parallel->GetNodes(), serial->GetNodeCount() * sizeof(FlatBVHNode)),
                  0);
        EXPECT_TRUE(std::equal(serial->GetIndices(), serial->GetIndices() + boxes.size(), parallel->GetIndices()));
    }

    TEST_P(BVHEveryMode, SharedArraysAtOffsetsKeepInvariants)
    {
        // A node tree inside shared buffers: entries from slot 16000 on,
        // numbered from the node's first triangle, root at node slot 16000.
        std::vector<AABB> boxes = RandomBoxes(3000, 11);
        // The filler -7 cannot be mistaken for an entry, since the build writes numbers from 500
        // upwards.
        std::vector<int32_t> shared(1000000, -7);
        BVH::Parameters layout = InArray(shared, 16000);
        layout.nodeSlotOffset = 16000;
        // Entries are the box number plus this base, so the 3000 boxes appear as 500 to 3499 in
        // slots 16000 to 18999.
        layout.primitiveBase = 500;
        std::unique_ptr<BVH> tree = Build(GetParam(), 2, boxes, layout);
        AccelTest::ExpectValidBVH(*tree, boxes, layout);
        EXPECT_EQ(shared[15999], -7) << "entries before the first slot are not the tree's";
        EXPECT_EQ(shared[16000 + boxes.size()], -7) << "entries past the tree's range are not the tree's";
    }

    // The same parameters go to the build and to the check, so the check knows to expect negative
    // leaf counts.
    TEST_P(BVHEveryMode, TopLevelLeavesAreNegated)
    {
        std::vector<AABB> boxes = RandomBoxes(700, 13);
        std::vector<int32_t> shared(16000);
        BVH::Parameters topLevel = InArray(shared);
        topLevel.isTopLevel = true;
        std::unique_ptr<BVH> tree = Build(GetParam(), 1, boxes, topLevel);
        AccelTest::ExpectValidBVH(*tree, boxes, topLevel);
    }

    // Builds the same boxes twice, into separate index arrays, with the node slot offset as the
    // only intended difference, and compares the trees node by node.
    TEST_P(BVHEveryMode, NodeSlotOffsetShiftsOnlySecondChildSlots)
    {
        std::vector<AABB> boxes = RandomBoxes(2000, 17);
        std::vector<int32_t> indicesA(boxes.size()), indicesB(boxes.size());
        BVH::Parameters shiftedLayout = InArray(indicesB);
        shiftedLayout.nodeSlotOffset = 16000;
        std::unique_ptr<BVH> base = Build(GetParam(), 2, boxes, InArray(indicesA));
        std::unique_ptr<BVH> shifted = Build(GetParam(), 2, boxes, shiftedLayout);
        ASSERT_EQ(base->GetNodeCount(), shifted->GetNodeCount());
        for (uint64_t i = 0; i < base->GetNodeCount(); ++i)
        {
            const FlatBVHNode& a = base->GetNodes()[i];
            const FlatBVHNode& b = shifted->GetNodes()[i];
            EXPECT_EQ(b.mCount, a.mCount);
            // An inner node's mOffset is a node slot and moves with the offset, so 5 becomes
            // 16005. A leaf's mOffset points into the index array, which did not move.
            EXPECT_EQ(b.mOffset, a.mOffset + (a.IsLeaf() ? 0 : 16000)) << "slot " << i;
        }
        EXPECT_EQ(indicesA, indicesB);
    }

    // With one box the root itself is a leaf, so every stored value can be stated outright for
    // both the ordinary and the top-level form.
    TEST_P(BVHEveryMode, SinglePrimitiveIsOneLeaf)
    {
        std::vector<AABB> boxes = {PointBox(1, 2, 3)};
        std::vector<int32_t> shared(100, -1);
        for (bool topLevel : {false, true})
        {
            BVH::Parameters layout = InArray(shared, 42);
            layout.isTopLevel = topLevel;
            layout.primitiveBase = 9;
            std::unique_ptr<BVH> tree = Build(GetParam(), 1, boxes, layout);
            ASSERT_EQ(tree->GetNodeCount(), 1u);
            const FlatBVHNode& leaf = tree->GetNodes()[0];
            EXPECT_EQ(leaf.mOffset, 42);
            EXPECT_EQ(leaf.mCount, topLevel ? -1 : 1);
            EXPECT_EQ(shared[42], 9);
            // The index count is measured from the start of the array, not from the tree's first
            // slot: 42 slots before it plus one entry make 43.
            EXPECT_EQ(tree->GetIndexCount(), 43u);
            float4 zero = {0, 0, 0, 0};
            // Boxes are stored in the parent for its children, and a lone leaf has neither. The
            // byte comparison asks for +0 in the first 16 bytes from mChild0XY on.
            EXPECT_EQ(std::memcmp(&leaf.mChild0XY, &zero, 16), 0) << "a root's box is stored nowhere";
        }
    }

    TEST_P(BVHEveryMode, WireOfCollinearTrianglesBesideAGridStaysShallow)
    {
        // Zero-width triangles with their corners on one line along x (common
        // in real meshes) beside a small grid: a node of the wire alone has a
        // box without area, which prices no SAH split; such nodes are halved,
        // so the tree stays about log2(n) deep in every mode.
        std::vector<AABB> boxes;
        // The grid is 400 right triangles with legs of length 1 in the plane z = 0, so its nodes
        // do have area.
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 20; ++j)
                boxes.push_back(AABB::OfTriangle({float(i), float(j), 0, 1}, {i + 1.0f, float(j), 0, 1},
                                                 {float(i), j + 1.0f, 0, 1}));
        // The wire runs from x = 30 to x = 50 in steps of 0.01, beside the grid and off its plane.
        // Its boxes have no extent in y or z, so any union of them has zero surface area as well.
        for (int i = 0; i < 2000; ++i)
        {
            const float x = 30.0f + 0.01f * float(i);
            boxes.push_back(AABB::OfTriangle({x, 5, 5, 1}, {x + 0.005f, 5, 5, 1}, {x + 0.01f, 5, 5, 1}));
        }
        TempFile config(BVHConfigText(GetParam(), 4, 16));
        const BVH tree(config.Path(), boxes, uint32_t(boxes.size()), BVH::Parameters{});
        AccelTest::ExpectValidBVH(tree, boxes, {});
        // For 2400 boxes log2(n) is about 11.2, so 20 leaves room for uneven splits. A build that
        // cut only a few boxes off the wire's 2000 at a time would go far deeper.
        EXPECT_LE(tree.GetDepth(), 20u) << "the wire's nodes are not halved";
    }

    // The mode's name replaces the running number in each test's name, so a failure shows its
    // mode.
    INSTANTIATE_TEST_SUITE_P(Modes, BVHEveryMode, testing::ValuesIn(kModes),
                             [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

    // HLBVH is left out: the outcome below, one leaf for coinciding centroids, is asked of the
    // other four modes only.
    class BVHRecursiveMode : public testing::TestWithParam<const char*>
    {
    };

    TEST_P(BVHRecursiveMode, CoincidingCentroidsMakeOneLeaf)
    {
        // Different boxes around one centre cannot be told apart by their centroids.
        std::vector<AABB> boxes = {PointBox(1, 1, 1, 0.5f), PointBox(1, 1, 1, 1.0f), PointBox(1, 1, 1, 2.0f),
                                   PointBox(1, 1, 1, 0.1f)};
        std::unique_ptr<BVH> tree = Build(GetParam(), 1, boxes);
        ASSERT_EQ(tree->GetNodeCount(), 1u);
        // The leaf holds four boxes although the configured maximum is 1: the leaf size gives way
        // where no split can separate the centroids.
        EXPECT_EQ(tree->GetNodes()[0].mCount, 4);
        AccelTest::ExpectValidBVH(*tree, boxes, {});
    }

    INSTANTIATE_TEST_SUITE_P(Modes, BVHRecursiveMode, testing::Values("EQUAL_COUNTS", "MIDDLE", "SAH", "SPLIT_SAH"),
                             [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

    TEST(BVH, EqualCountsSplitsAtTheMedianRank)
    {
        // Five records along x in scrambled order: the first child holds the two smallest.
        std::vector<AABB> boxes = {PointBox(40), PointBox(10), PointBox(30), PointBox(0), PointBox(20)};
        // Half of five, rounded down, is rank 2. Sorted by x the records are 3, 1, 4, 2, 0, so
        // records 3 and 1 go to the first child, at slot 1.
        std::unique_ptr<BVH> tree = Build("EQUAL_COUNTS", 1, boxes);
        std::vector<int32_t> first = PrimitivesUnder(*tree, 1);
        // Sorted because the test fixes which records are in the child, not their order there.
        std::sort(first.begin(), first.end());
        EXPECT_EQ(first, (std::vector<int32_t>{1, 3}));
        // The centres differ in x alone, so axis 0 is the only useful one.
        EXPECT_EQ(tree->GetNodes()[0].mAxis, 0);
        AccelTest::ExpectValidBVH(*tree, boxes, {});
    }

    // Three centres coincide at 0, which tells this mode from a split by count: halving four
    // records would put two on each side, while the midpoint (0 + 10) / 2 = 5 puts three in the
    // first child.
    TEST(BVH, MiddleSplitsAtTheCentroidMidpoint)
    {
        // Midpoint 5 separates the three records at 0 from the one at 10.
        std::vector<AABB> boxes = {PointBox(0, 0, 0, 0.1f), PointBox(10, 0, 0, 0.1f), PointBox(0, 0, 0, 0.2f),
                                   PointBox(0, 0, 0, 0.3f)};
        std::unique_ptr<BVH> tree = Build("MIDDLE", 1, boxes);
        std::vector<int32_t> first = PrimitivesUnder(*tree, 1);
        std::sort(first.begin(), first.end());
        EXPECT_EQ(first, (std::vector<int32_t>{0, 2, 3}));
        EXPECT_EQ(PrimitivesUnder(*tree, tree->GetNodes()[0].mOffset), (std::vector<int32_t>{1}));
    }

    // Pins the two mode names to one result, byte for byte, so a change to either that alters the
    // tree shows here.
    TEST(BVH, SAHAndSplitSAHAreIdentical)
    {
        std::vector<AABB> boxes = RandomBoxes(4000, 23);
        std::unique_ptr<BVH> sah = Build("SAH", 2, boxes);
        std::unique_ptr<BVH> splitSah = Build("SPLIT_SAH", 2, boxes);
        ASSERT_EQ(sah->GetNodeCount(), splitSah->GetNodeCount());
        EXPECT_EQ(std::memcmp(sah->GetNodes(), splitSah->GetNodes(), sah->GetNodeCount() * sizeof(FlatBVHNode)), 0);
        EXPECT_TRUE(std::equal(sah->GetIndices(), sah->GetIndices() + boxes.size(), splitSah->GetIndices()));
    }

    TEST(BVH, SAHSeparatesTwoDistantClusters)
    {
        // Ten boxes near x = 0 and ten near x = 100: the best first split is between the clusters.
        std::vector<AABB> boxes;
        // The clusters are pushed in turn, so even box numbers lie near x = 0 and odd ones near x
        // = 100. Parity alone then tells which cluster a primitive came from.
        for (int i = 0; i < 10; ++i)
        {
            boxes.push_back(PointBox(float(i) * 0.1f, float(i % 3)));
            boxes.push_back(PointBox(100.0f + float(i) * 0.1f, float(i % 3)));
        }
        std::unique_ptr<BVH> tree = Build("SAH", 1, boxes);
        std::vector<int32_t> first = PrimitivesUnder(*tree, 1);
        ASSERT_EQ(first.size(), 10u);
        for (int32_t primitive : first)
            EXPECT_EQ(primitive % 2, 0);
    }

    TEST(BVH, FlatBoxesWithoutAreaStillSplit)
    {
        // Segments along y: every SAH cost is undefined, the build must still end.
        std::vector<AABB> boxes;
        // Each box has extent in y only, so its area and that of every union is zero. The
        // centroids, at i + 0.25, are all distinct, so the boxes can still be told apart.
        for (int i = 0; i < 64; ++i)
            boxes.push_back({{0, float(i), 0, 1}, {0, float(i) + 0.5f, 0, 1}});
        for (const char* mode : kModes)
        {
            std::unique_ptr<BVH> tree = Build(mode, 1, boxes);
            AccelTest::ExpectValidBVH(*tree, boxes, {});
        }
    }

    TEST(BVH, VerboseBuildPrintsProgressAndStatistics)
    {
        std::vector<AABB> boxes = RandomBoxes(100, 29);
        std::vector<int32_t> shared(1000);
        // Capturing starts before the build and ends before the expectations, so the test
        // framework's own messages stay out of the compared text.
        TestSupport::CapturedStdout console;
        // The tree starts at slot 300, which is why the statistics below report 400 primitives for
        // 100 boxes: the number is the end of the used index range.
        BVH::Parameters verbose = InArray(shared, 300);
        verbose.verbose = true;
        std::unique_ptr<BVH> tree = Build("SAH", 4, boxes, verbose);
        std::string output = console.End();
        // The whole output must match, so an extra line fails too. Only the elapsed time is left
        // open, since it varies from run to run.
        std::regex expected("Building BVH using SAH algorithm\\.\\.\\.\nTime elapsed: [0-9]+ ms\nStatistics:\n"
                            "\tTotal number of primitives: 400\n\tTotal number of nodes: " +
                            std::to_string(tree->GetNodeCount()) + "\n");
        EXPECT_TRUE(std::regex_match(output, expected)) << output;
    }

    // The leaf size is 1, yet the first two boxes share a centre and end in one leaf. The build
    // reports this and still finishes with a tree that passes the validity check.
    TEST(BVH, TopLevelLeafWithTwoInstancesIsReported)
    {
        // Two instances with one centroid cannot be separated.
        std::vector<AABB> boxes = {PointBox(1, 1, 1, 1), PointBox(1, 1, 1, 2), PointBox(9, 9, 9)};
        std::vector<int32_t> shared(16000);
        TestSupport::CapturedStdout console;
        BVH::Parameters verboseTopLevel = InArray(shared);
        verboseTopLevel.isTopLevel = true;
        verboseTopLevel.verbose = true;
        std::unique_ptr<BVH> tree = Build("SAH", 1, boxes, verboseTopLevel);
        std::string output = console.End();
        EXPECT_NE(output.find("Critical Error: Can't have more than 1 BVH in toplevel leaf! (was 2)\n"),
                  std::string::npos)
            << output;
        AccelTest::ExpectValidBVH(*tree, boxes, verboseTopLevel);
    }

    TEST(BVH, QuietBuildPrintsNothing)
    {
        std::vector<AABB> boxes = {PointBox(1, 1, 1, 1), PointBox(1, 1, 1, 2)};
        std::vector<int32_t> shared(16);
        TestSupport::CapturedStdout console;
        BVH::Parameters topLevel = InArray(shared);
        topLevel.isTopLevel = true;
        // The result is dropped at once, so the tree's destruction also falls within the captured
        // stretch. The boxes share a centre, as in the reported case above, but verbose keeps its
        // default here.
        Build("HLBVH", 4, boxes, topLevel);
        EXPECT_EQ(console.End(), "");
    }

    // Input that cannot be built is refused with a message naming the cause.
    struct Refusal
    {
        // Becomes the test's name suffix, so it must be unique and made of letters, digits or
        // underscores.
        const char* name;
        const char* configText;
        size_t boxCount;
        int32_t capacity;  // shared array size, 0 for an own array
        int32_t firstSlot;
        // Looked for anywhere in the message, so the wording around it may change without breaking
        // the row.
        const char* messagePart;
    };

    // Each row should fail for its one stated cause. In the last, ten entries from slot 95 would
    // end at 105 in an array of 100; in UnquotedSplitMode the reader strips the first and last
    // character as if they were quotes, turning SAH into A.
    const Refusal kRefusals[] = {
        {"UnknownSplitMode", "BVH.SplitMode = \"SURFACE\"\nBVH.MaxPrimsInNode = 4\nBVH.SAH.BucketCount = 8\n", 10, 0, 0,
         "SURFACE"},
        {"UnquotedSplitMode", "BVH.SplitMode = SAH\nBVH.MaxPrimsInNode = 4\nBVH.SAH.BucketCount = 8\n", 10, 0, 0,
         "\"A\" names no split mode"},
        {"MissingSplitMode", "BVH.MaxPrimsInNode = 4\n", 10, 0, 0, "Undefined"},
        {"OneBucket", "BVH.SplitMode = \"SAH\"\nBVH.MaxPrimsInNode = 4\nBVH.SAH.BucketCount = 1\n", 10, 0, 0,
         "BucketCount"},
        {"MissingBucketsForHLBVH", "BVH.SplitMode = \"HLBVH\"\nBVH.MaxPrimsInNode = 4\n", 10, 0, 0, "BucketCount"},
        // A float's bits read as an integer made leaves of a billion (30 times slower traces).
        {"FloatLeafSize", "BVH.SplitMode = \"SAH\"\nBVH.MaxPrimsInNode = 4.5\nBVH.SAH.BucketCount = 8\n", 10, 0, 0,
         "BVH.MaxPrimsInNode must be an integer from 1 to 255 (read 4.5)"},
        {"NegativeLeafSize", "BVH.SplitMode = \"SAH\"\nBVH.MaxPrimsInNode = -5\nBVH.SAH.BucketCount = 8\n", 10, 0, 0,
         "BVH.MaxPrimsInNode must be an integer from 1 to 255 (read -5)"},
        {"MissingLeafSize", "BVH.SplitMode = \"MIDDLE\"\n", 10, 0, 0,
         "BVH.MaxPrimsInNode must be an integer from 1 to 255 (missing)"},
        // Ended in a bare std::bad_alloc.
        {"BillionBuckets", "BVH.SplitMode = \"SAH\"\nBVH.MaxPrimsInNode = 4\nBVH.SAH.BucketCount = 1000000000\n", 10,
         0, 0, "BVH.SAH.BucketCount must be an integer from 2 to 256 (read 1000000000)"},
        {"ZeroBoxes", "BVH.SplitMode = \"SAH\"\nBVH.MaxPrimsInNode = 4\nBVH.SAH.BucketCount = 8\n", 0, 0, 0,
         "zero boxes"},
        {"EntriesPastSharedArray", "BVH.SplitMode = \"SAH\"\nBVH.MaxPrimsInNode = 4\nBVH.SAH.BucketCount = 8\n", 10,
         100, 95, "do not fit"},
    };

    class BVHRefusal : public testing::TestWithParam<Refusal>
    {
    };

    TEST_P(BVHRefusal, ThrowsNamingTheCause)
    {
        const Refusal& refusal = GetParam();
        TempFile config(refusal.configText);
        std::vector<AABB> boxes = RandomBoxes(refusal.boxCount, 3);
        boxes.resize(refusal.boxCount);
        // Filled with -5, which is no valid entry, so any write shows. At least one element is
        // kept even for rows without an external array.
        std::vector<int32_t> shared(std::max(refusal.capacity, 1), -5);
        int32_t* external = refusal.capacity > 0 ? shared.data() : nullptr;
        TestSupport::CapturedStdout quiet;
        try
        {
            BVH::Parameters parameters;
            parameters.externalIndices = external;
            parameters.indexCapacity = refusal.capacity;
            parameters.firstIndexSlot = refusal.firstSlot;
            parameters.verbose = true;
            BVH tree(config.Path(), boxes, uint32_t(boxes.size()), parameters);
            // The capture must end before FAIL reports, or the failure message would be swallowed
            // with the build's output.
            quiet.End();
            FAIL() << "built without complaint";
        }
        catch (const std::exception& error)
        {
            // Catching std::exception lets a bare std::bad_alloc arrive here as well, where it
            // fails for not naming the cause instead of ending the test unexplained.
            quiet.End();
            EXPECT_NE(std::string(error.what()).find(refusal.messagePart), std::string::npos) << error.what();
        }
        // An assertion rather than an expectation, so that the first overwritten entry stops the
        // loop instead of reporting up to 100 of them.
        for (int32_t entry : shared)
            ASSERT_EQ(entry, -5) << "a refused build wrote into the caller's array";
    }

    INSTANTIATE_TEST_SUITE_P(Cases, BVHRefusal, testing::ValuesIn(kRefusals),
                             [](const testing::TestParamInfo<Refusal>& info) { return info.param.name; });

    TEST(BVH, RefusalNamesTheFile)
    {
        TempFile config("BVH.SplitMode = \"NONE\"\n");
        std::vector<AABB> boxes = {PointBox(0)};
        try
        {
            // Uses the constructor that takes the layout as separate arguments instead of a
            // Parameters object, so that form's refusal is covered too.
            BVH tree(config.Path(), boxes, 1, 0, nullptr, 0, 0, 0, false, false);
            FAIL();
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_NE(std::string(error.what()).find(config.Path()), std::string::npos) << error.what();
        }
    }
}
