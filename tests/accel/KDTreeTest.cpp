/*
 * Builds k-d trees from configuration texts and lists of boxes, then checks the node array, the
 * index list, the console output and the exceptions. Tests that need a finished tree get it from
 * Build; those that expect a refusal call the constructor themselves, to see what it throws. The
 * structural check walks down from slot 0 with the tree's bounds, cutting the region at each split
 * plane, so that each leaf ends up with the space it answers for and can be compared with the
 * input boxes. The recursion shares one visit counter per node, which the caller must size to the
 * node count and zero beforehand.
 */
#include "TestFiles.h"

#include "Lumivex/Graph/Trees/KDTree.h"
#include "../support/CapturedStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <regex>
#include <set>

namespace
{
    using AccelTest::TempFile;
    using LumivexCore::AABB;
    using LumivexCore::float4;
    using LumivexCore::KDNode;
    using LumivexCore::KDTree;

    // A maxDepth of 0 leaves the depth to the builder, which derives it from the number of
    // triangles. The empty bonus is passed as text because the builder accepts it only when
    // written with a point: "0.5" passes, "1" is refused. The costs are integers for the opposite
    // reason, as "1.0" is refused there.
    std::string KDConfigText(int maxPrims, int maxDepth, int traversalCost = 1, int intersectCost = 80,
                             const char* emptyBonus = "0.5")
    {
        return "KDTree\n{\nMaxPrimsInNode = " + std::to_string(maxPrims) + "\nMaxRecursionDepth = " +
               std::to_string(maxDepth) + "\nSAH\n{\nTraversalCost = " + std::to_string(traversalCost) +
               "\nIntersectCost = " + std::to_string(intersectCost) + "\nEmptyBonus = " + emptyBonus + "\n}\n}\n";
    }

    // The temporary file lives only until this returns, so the tree must have read its settings by
    // the end of its constructor. The capture is ended before the text is handed over, and without
    // an output pointer the text is dropped, which keeps the test log quiet.
    std::unique_ptr<KDTree> Build(const std::string& configText, const std::vector<AABB>& boxes,
                                  std::string* output = nullptr, unsigned threads = 0)
    {
        TempFile config(configText);
        TestSupport::CapturedStdout console;
        auto tree = std::make_unique<KDTree>(config.Path(), boxes, threads);
        std::string printed = console.End();
        if (output)
            *output = printed;
        return tree;
    }

    // The corners are taken as given, not sorted: each first coordinate must be no greater than
    // its second.
    AABB Box(float x0, float y0, float z0, float x1, float y1, float z1)
    {
        return {{x0, y0, z0, 1}, {x1, y1, z1, 1}};
    }

    // The same seed gives the same boxes within one build, which lets a test build twice from
    // equal input. Expected numbers must not depend on the coordinates, since the standard leaves
    // the distribution's algorithm to each library.
    std::vector<AABB> RandomTriangleBoxes(size_t count, unsigned seed)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> position(-20.0f, 20.0f);
        std::uniform_real_distribution<float> offset(-1.5f, 1.5f);
        std::vector<AABB> boxes;
        for (size_t i = 0; i < count; ++i)
        {
            // Items in braces are evaluated left to right, so the draws reach x, y and z in a
            // fixed order; as function arguments their order would be unspecified.
            float4 p0 = {position(random), position(random), position(random), 1};
            // The second corner keeps the z of the first and the third keeps its y, so a box is at
            // most 3 wide in x (offsets -1.5 and 1.5) and 1.5 in y and z.
            float4 p1 = {p0.x + offset(random), p0.y + offset(random), p0.z, 1};
            float4 p2 = {p0.x + offset(random), p0.y, p0.z + offset(random), 1};
            boxes.push_back(AABB::OfTriangle(p0, p1, p2));
        }
        return boxes;
    }

    struct Leaf
    {
        AABB region;
        // Being a set, it holds a triangle once even if the leaf's entries repeat it.
        std::set<int32_t> triangles;
    };

    // Walks the nodes with their regions; checks slots and collects the leaves.
    void CollectLeaves(const KDTree& tree, uint64_t slot, const AABB& region, std::vector<Leaf>& leaves,
                       std::vector<int>& visits)
    {
        // Must come before the two lookups by slot below. A failed ASSERT returns from this call
        // only; the calls above it carry on with their other child.
        ASSERT_LT(slot, tree.GetNodeCount());
        ++visits[slot];
        const KDNode& node = tree.GetNodes()[slot];
        if (node.IsLeaf())
        {
            Leaf leaf{region, {}};
            const uint32_t count = node.EntryCount();
            if (count == 0)
                EXPECT_EQ(node.mFirstIndex, 0);
            // The sum is taken in 64 bits so that it cannot wrap round and pass; the entries are
            // read only after this holds.
            ASSERT_LE(uint64_t(node.mFirstIndex) + count, tree.GetIndexCount());
            for (uint32_t i = 0; i < count; ++i)
                leaf.triangles.insert(tree.GetIndices()[node.mFirstIndex + i]);
            leaves.push_back(leaf);
            return;
        }
        const int axis = int(node.Axis());
        const float split = node.mSplitPosition;
        EXPECT_GT(split, region.mMin[axis]) << "split planes lie strictly inside the node box";
        EXPECT_LT(split, region.mMax[axis]);
        // The below child sits in the next slot and its subtree takes at least that one, so the
        // above child can start at slot + 2 at the earliest.
        EXPECT_GT(node.AboveChild(), slot + 1);
        AABB below = region;
        AABB above = region;
        below.mMax[axis] = split;
        above.mMin[axis] = split;
        CollectLeaves(tree, slot + 1, below, leaves, visits);
        CollectLeaves(tree, node.AboveChild(), above, leaves, visits);
    }

    // Every slot is reached once, and every triangle is listed in every leaf
    // whose region its box overlaps (touching a plane may go either way).
    void ExpectValidKDTree(const KDTree& tree, const std::vector<AABB>& boxes)
    {
        std::vector<Leaf> leaves;
        std::vector<int> visits(tree.GetNodeCount(), 0);
        CollectLeaves(tree, 0, tree.GetBounds(), leaves, visits);
        // A count of 0 is a node no parent leads to, 2 or more a node shared by several parents.
        for (size_t slot = 0; slot < visits.size(); ++slot)
            ASSERT_EQ(visits[slot], 1) << "slot " << slot;
        std::vector<int> listed(boxes.size(), 0);
        for (const Leaf& leaf : leaves)
        {
            for (int32_t t : leaf.triangles)
            {
                ASSERT_GE(t, 0);
                ASSERT_LT(size_t(t), boxes.size());
                ++listed[t];
            }
            // The comparisons are strict, so a box ending at x = 5 does not overlap a leaf
            // starting there. A flat box lying in a split plane overlaps neither side by this
            // test; the count after the loop still demands that some leaf lists it.
            for (size_t t = 0; t < boxes.size(); ++t)
            {
                bool overlaps = true;
                for (int axis = 0; axis < 3; ++axis)
                    overlaps = overlaps && boxes[t].mMin[axis] < leaf.region.mMax[axis] &&
                               boxes[t].mMax[axis] > leaf.region.mMin[axis];
                if (overlaps && leaf.triangles.count(int32_t(t)) == 0)
                {
                    ADD_FAILURE() << "triangle " << t << " overlaps a leaf that does not list it";
                    return;
                }
            }
        }
        for (size_t t = 0; t < boxes.size(); ++t)
            EXPECT_GE(listed[t], 1) << "triangle " << t << " is in no leaf";
    }

    TEST(KDTree, OneTriangleIsOneLeaf)
    {
        std::vector<AABB> boxes = {AABB::OfTriangle({1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 0, 1})};
        std::unique_ptr<KDTree> tree = Build(KDConfigText(1, 0), boxes);
        ASSERT_EQ(tree->GetNodeCount(), 1u);
        EXPECT_EQ(tree->GetNodes()[0].mFirstIndex, 0);
        // One entry gives 7 and none gives 3 (see EmptySpaceMakesEmptyLeaves), which fits a count
        // kept above the two low bits: 1 * 4 + 3.
        EXPECT_EQ(tree->GetNodes()[0].mFlags, 7u);
        ASSERT_EQ(tree->GetIndexCount(), 1u);
        EXPECT_EQ(tree->GetIndices()[0], 0);
    }

    TEST(KDTree, AutomaticDepthFor1024Triangles)
    {
        // 8 + trunc(1.2999999523 * 10) = 20
        std::unique_ptr<KDTree> tree = Build(KDConfigText(4, 0), RandomTriangleBoxes(1024, 3));
        // 1024 is 2 to the 10th, and 1.3 as a float lies just below 1.3, so the product is
        // 12.9999995 and truncates to 12. Rounded to float before truncation it would become 13
        // and the depth 21.
        EXPECT_EQ(tree->GetMaxDepth(), 20u);
    }

    TEST(KDTree, RandomScenesKeepInvariants)
    {
        for (int maxPrims : {1, 4})
            for (unsigned seed : {5u, 6u})
            {
                std::vector<AABB> boxes = RandomTriangleBoxes(1500, seed);
                std::unique_ptr<KDTree> tree = Build(KDConfigText(maxPrims, 0), boxes);
                ExpectValidKDTree(*tree, boxes);
            }
    }

    // Large enough for subtrees below the first levels to be built on threads
    // of their own and appended, renumbered, to their parents'.
    TEST(KDTree, EightThreadsBuildTheOneThreadTree)
    {
        std::vector<AABB> boxes = RandomTriangleBoxes(120000, 9);
        std::unique_ptr<KDTree> serial = Build(KDConfigText(4, 0, 1, 20), boxes, nullptr, 1);
        std::unique_ptr<KDTree> parallel = Build(KDConfigText(4, 0, 1, 20), boxes, nullptr, 8);
        ASSERT_EQ(serial->GetNodeCount(), parallel->GetNodeCount());
        // Compares raw bytes, so split positions must match bit for bit. The counts are asserted
        // equal first because both this and std::equal below read as many elements from the
        // parallel tree as the serial one has.
        EXPECT_EQ(std::memcmp(serial->GetNodes(), parallel->GetNodes(), serial->GetNodeCount() * sizeof(KDNode)), 0);
        ASSERT_EQ(serial->GetIndexCount(), parallel->GetIndexCount());
        EXPECT_TRUE(std::equal(serial->GetIndices(), serial->GetIndices() + serial->GetIndexCount(),
                               parallel->GetIndices()));
    }

    TEST(KDTree, StraddlingTriangleIsInBothChildren)
    {
        // Clusters at x = 0 and x = 10 with one long triangle over both: the
        // split between the clusters lists it on both sides.
        std::vector<AABB> boxes;
        for (int i = 0; i < 20; ++i)
        {
            // Twenty rounds over five rows put every box there four times, so the builder also
            // meets identical boxes that no plane can separate.
            float y = float(i % 5);
            boxes.push_back(Box(0, y, 0, 1, y + 0.5f, 0.5f));
            boxes.push_back(Box(10, y, 0, 11, y + 0.5f, 0.5f));
        }
        boxes.push_back(Box(0.5f, 2, 0, 10.5f, 2.5f, 0.5f));
        const int32_t straddler = int32_t(boxes.size() - 1);
        std::unique_ptr<KDTree> tree = Build(KDConfigText(2, 0), boxes);
        const KDNode& root = tree->GetNodes()[0];
        ASSERT_FALSE(root.IsLeaf());
        EXPECT_EQ(root.Axis(), 0u);
        // There are 41 boxes and each needs at least one entry, so more than 41 entries means some
        // box is listed repeatedly.
        EXPECT_GT(tree->GetIndexCount(), boxes.size());

        std::vector<Leaf> below, above;
        std::vector<int> visits(tree->GetNodeCount(), 0);
        AABB belowRegion = tree->GetBounds(), aboveRegion = tree->GetBounds();
        belowRegion.mMax.x = aboveRegion.mMin.x = root.mSplitPosition;
        // The root is slot 0, so its below child is slot 1.
        CollectLeaves(*tree, 1, belowRegion, below, visits);
        CollectLeaves(*tree, root.AboveChild(), aboveRegion, above, visits);
        auto lists = [straddler](const std::vector<Leaf>& leaves) {
            for (const Leaf& leaf : leaves)
                if (leaf.triangles.count(straddler))
                    return true;
            return false;
        };
        EXPECT_TRUE(lists(below));
        EXPECT_TRUE(lists(above));
        ExpectValidKDTree(*tree, boxes);
    }

    TEST(KDTree, EmptySpaceMakesEmptyLeaves)
    {
        // A lone triangle far from a cluster: cutting away the empty space wins, and
        // the empty side is a leaf with no entries.
        std::vector<AABB> boxes = {Box(0, 0, 0, 1, 1, 1)};
        // The cluster starts at x = 90 and the lone box ends at x = 1. No single plane bounds the
        // gap on both sides, so isolating it takes two cuts.
        for (int i = 0; i < 8; ++i)
            boxes.push_back(Box(90 + i, 0, 0, 90.5f + i, 1, 1));
        std::unique_ptr<KDTree> tree = Build(KDConfigText(1, 0, 1, 80, "0.8"), boxes);
        bool sawEmpty = false;
        for (uint64_t i = 0; i < tree->GetNodeCount(); ++i)
        {
            const KDNode& node = tree->GetNodes()[i];
            if (node.IsLeaf() && node.EntryCount() == 0)
            {
                sawEmpty = true;
                EXPECT_EQ(node.mFirstIndex, 0);
                EXPECT_EQ(node.mFlags, 3u);
            }
        }
        EXPECT_TRUE(sawEmpty);
        ExpectValidKDTree(*tree, boxes);
    }

    // Without a usable configuration the builder made one leaf of every
    // triangle (10-40 times slower traces); now it refuses, naming the file,
    // the key and its bounds, before printing anything.
    struct KDRefusal
    {
        const char* name;
        const char* configText; // null: a file that does not exist
        const char* message;    // after the file's name
    };

    // The empty file lacks every key yet is refused for MaxPrimsInNode, so a row aimed at a later
    // key must give valid values to the ones before it.
    const KDRefusal kKDRefusals[] = {
        {"MissingFile", nullptr,
         "KDTree.MaxPrimsInNode must be an integer from 1 to 255 (missing: the file cannot be read)"},
        {"EmptyFile", "", "KDTree.MaxPrimsInNode must be an integer from 1 to 255 (missing)"},
        {"BVHFile", "BVH.SplitMode = \"SAH\"\nBVH.MaxPrimsInNode = 4\nBVH.SAH.BucketCount = 8\n",
         "KDTree.MaxPrimsInNode must be an integer from 1 to 255 (missing)"},
        {"NegativeLeafSize",
         "KDTree.MaxPrimsInNode = -5\nKDTree.MaxRecursionDepth = 0\nKDTree.SAH.TraversalCost = 1\n"
         "KDTree.SAH.IntersectCost = 20\nKDTree.SAH.EmptyBonus = 0.5\n",
         "KDTree.MaxPrimsInNode must be an integer from 1 to 255 (read -5)"},
        {"DepthPastBound",
         "KDTree.MaxPrimsInNode = 4\nKDTree.MaxRecursionDepth = 5000\nKDTree.SAH.TraversalCost = 1\n"
         "KDTree.SAH.IntersectCost = 20\nKDTree.SAH.EmptyBonus = 0.5\n",
         "KDTree.MaxRecursionDepth must be an integer from 0 to 1000 (read 5000)"},
        {"FloatTraversalCost",
         "KDTree.MaxPrimsInNode = 4\nKDTree.MaxRecursionDepth = 0\nKDTree.SAH.TraversalCost = 1.0\n"
         "KDTree.SAH.IntersectCost = 20\nKDTree.SAH.EmptyBonus = 0.5\n",
         "KDTree.SAH.TraversalCost must be an integer from 0 to 1000 (read 1.0)"},
        {"ZeroIntersectCost",
         "KDTree.MaxPrimsInNode = 4\nKDTree.MaxRecursionDepth = 0\nKDTree.SAH.TraversalCost = 1\n"
         "KDTree.SAH.IntersectCost = 0\nKDTree.SAH.EmptyBonus = 0.5\n",
         "KDTree.SAH.IntersectCost must be an integer from 1 to 1000 (read 0)"},
        {"IntegerEmptyBonus",
         "KDTree.MaxPrimsInNode = 4\nKDTree.MaxRecursionDepth = 0\nKDTree.SAH.TraversalCost = 1\n"
         "KDTree.SAH.IntersectCost = 20\nKDTree.SAH.EmptyBonus = 1\n",
         "KDTree.SAH.EmptyBonus must be a number written with a point from 0.0 to 1.0 (read 1)"},
    };

    class KDTreeRefusal : public testing::TestWithParam<KDRefusal>
    {
    };

    TEST_P(KDTreeRefusal, NamesTheFileTheKeyAndItsBounds)
    {
        const KDRefusal& refusal = GetParam();
        // Declared outside the branch so that the file still exists when the constructor reads it.
        std::unique_ptr<TempFile> file;
        std::string path = "/nonexistent/kd.conf";
        if (refusal.configText != nullptr)
        {
            file = std::make_unique<TempFile>(refusal.configText);
            path = file->Path();
        }
        TestSupport::CapturedStdout console;
        try
        {
            // The boxes are not empty, so the refusal can only concern the configuration; zero
            // triangles raise std::invalid_argument, which the handler below does not catch.
            KDTree tree(path, RandomTriangleBoxes(50, 9));
            // Ends the capture before the failure is reported, so that the report is not swallowed
            // with the builder's output.
            console.End();
            FAIL() << "built " << tree.GetNodeCount() << " nodes without complaint";
        }
        catch (const std::runtime_error& error)
        {
            const std::string printed = console.End();
            EXPECT_EQ(std::string(error.what()), "Build configuration \"" + path + "\": " + refusal.message);
            EXPECT_EQ(printed.find("Building"), std::string::npos) << printed;
        }
    }

    // GoogleTest uses the name as part of the test's name, so it must be unique and made of
    // letters, digits and underscores.
    INSTANTIATE_TEST_SUITE_P(Cases, KDTreeRefusal, testing::ValuesIn(kKDRefusals),
                             [](const testing::TestParamInfo<KDRefusal>& info) { return info.param.name; });

    TEST(KDTree, PrintsProgressAndStatistics)
    {
        std::string output;
        std::unique_ptr<KDTree> tree = Build(KDConfigText(2, 0), RandomTriangleBoxes(300, 4), &output);
        // The total of primitives is the number of leaf entries, not the 300 triangles: a triangle
        // listed in three leaves counts three times. The whole output must match, so an extra line
        // fails too; only the time may vary.
        std::regex expected("Building KD-Tree using SAH algorithm\\.\\.\\.\nTime elapsed: [0-9]+ ms\nStatistics:\n"
                            "\tTotal number of primitives: " +
                            std::to_string(tree->GetIndexCount()) + "\n\tTotal number of nodes: " +
                            std::to_string(tree->GetNodeCount()) + "\n");
        EXPECT_TRUE(std::regex_match(output, expected)) << output;
    }

    TEST(KDTree, RefusesZeroTriangles)
    {
        // The configuration is a valid one, which leaves the empty list as the only reason to
        // refuse.
        TempFile config(KDConfigText(2, 0));
        EXPECT_THROW(KDTree(config.Path(), {}), std::invalid_argument);
    }
}
