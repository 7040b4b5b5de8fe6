// The four-wide trees and the entry tests the BVH trace kernels walk, derived
// from trees of every split mode over the shared scenes and a generated one:
// whole as the Bounding kind derives them, and inside shared buffers at
// offsets as the two-level kind derives its node trees.

#include "TestFiles.h"
#include "TraceScenes.h"
#include "WideBVHCheck.h"
#include "WideBVHRecords.h"

#include "Lumivex/Graph/Trees/BVH.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
    using LumivexCore::AABB;
    using LumivexCore::BVH;
    using LumivexCore::TriangleRecord;

    struct SceneCase
    {
        const char* name;
        const char* file; // under the shared scene folders; null: the generated scene
    };

    void PrintTo(const SceneCase& scene, std::ostream* out) { *out << scene.name; }

    const SceneCase kScenes[] = {{"generated", nullptr},
                                 {"bunny", "bunny/bun_zipper.ply"},
                                 {"sponza", "sponza/sponza.obj"},
                                 {"arena", "arena/arena.obj"}};

    const std::string kModes[] = {"EQUAL_COUNTS", "MIDDLE", "SAH", "SPLIT_SAH", "HLBVH"};

    // The scene's triangles, read once per process; empty when its file is missing.
    const std::vector<TriangleRecord>& SceneTriangles(const SceneCase& scene)
    {
        static std::map<std::string, std::vector<TriangleRecord>> loaded;
        auto found = loaded.find(scene.name);
        if (found != loaded.end())
            return found->second;
        std::vector<TriangleRecord> triangles;
        if (scene.file == nullptr)
        {
            // With triangles of no area, whose transforms are not finite
            triangles = AccelTest::GeneratedScene().triangles;
            const std::vector<TriangleRecord> degenerate = AccelTest::DegenerateTriangles(200, 3);
            triangles.insert(triangles.end(), degenerate.begin(), degenerate.end());
        }
        else
            triangles = AccelTest::ModelScene(AccelTest::FindSceneFile(scene.file), {}, {}, 60).triangles;
        return loaded.emplace(scene.name, std::move(triangles)).first->second;
    }

    // Where a tree's records go: its root's slot and first index entry, and
    // the number its first triangle has.
    struct Placement
    {
        int32_t rootSlot, firstEntry, firstTriangle;
    };

    using WideCase = std::tuple<SceneCase, std::string>;

    class WideBVHOverScenes : public testing::TestWithParam<WideCase>
    {
    protected:
        // Builds the binary tree of this case's scene and split mode placed as
        // given, derives its wide tree and entry tests, and checks them.
        void ExpectValidRecords(const Placement& placement, int maxPrimsInNode)
        {
            const SceneCase& scene = std::get<0>(GetParam());
            const std::vector<TriangleRecord>& triangles = SceneTriangles(scene);
            if (triangles.empty())
                GTEST_SKIP() << scene.file << " not found";
            const std::vector<AABB> boxes = AccelTest::BoxesOf(triangles);
            const int32_t count = int32_t(triangles.size());

            std::vector<int32_t> entries(size_t(placement.firstEntry + count), -1);
            BVH::Parameters parameters = AccelTest::InArray(entries, placement.firstEntry);
            parameters.nodeSlotOffset = placement.rootSlot;
            parameters.primitiveBase = placement.firstTriangle;
            AccelTest::TempFile config(AccelTest::BVHConfigText(std::get<1>(GetParam()), maxPrimsInNode));
            const BVH tree(config.Path(), boxes, uint32_t(count), parameters);

            const std::vector<LumivexCore::WideBVHNode> wide = AccelTest::WideNodesOf(tree, placement.rootSlot);
            EXPECT_LE(wide.size(), tree.GetNodeCount()) << "the wide tree fits in the binary tree's slots";
            const AccelTest::NamedEntries named = {entries.data(), placement.firstEntry,
                                                   placement.firstEntry + count, placement.firstTriangle};
            const int reached = AccelTest::ExpectValidWideBVH({wide.data(), placement.rootSlot, int32_t(wide.size())},
                                                              named, boxes);
            EXPECT_EQ(size_t(reached), wide.size()) << "every wide node belongs to the tree";

            const std::vector<LumivexCore::TriangleEntryTest> tests = AccelTest::EntryTestsOf(
                triangles, placement.firstTriangle, entries.data() + placement.firstEntry, size_t(count));
            ASSERT_EQ(tests.size(), size_t(count));
            AccelTest::ExpectEntryTestsOfTheirTriangles(tests.data(), named, triangles);
        }
    };

    // Root at slot 0 and entries from 0, as the Bounding kind builds (its leaf size).
    TEST_P(WideBVHOverScenes, WholeTreeIsValid) { ExpectValidRecords({0, 0, 0}, 4); }

    // Inside buffers shared with other trees, single-triangle leaves: child
    // slots and leaf entries are absolute, triangles numbered from the node's first.
    TEST_P(WideBVHOverScenes, TreeAtOffsetsIsValid) { ExpectValidRecords({16000, 17000, 500}, 1); }

    INSTANTIATE_TEST_SUITE_P(ScenesAndModes, WideBVHOverScenes,
                             testing::Combine(testing::ValuesIn(kScenes), testing::ValuesIn(kModes)),
                             [](const testing::TestParamInfo<WideCase>& info) {
                                 return std::get<0>(info.param).name + ("_" + std::get<1>(info.param));
                             });

    // A tree that is one leaf is one wide node of one lane, whose box is the
    // tree's (no binary node stores it).
    TEST(WideBVH, TreeOfOneLeafIsValid)
    {
        const std::vector<TriangleRecord> triangles = {AccelTest::GeneratedScene().triangles[0]};
        const std::vector<AABB> boxes = AccelTest::BoxesOf(triangles);
        std::vector<int32_t> entries(1);
        AccelTest::TempFile config(AccelTest::BVHConfigText("SAH", 4));
        const BVH tree(config.Path(), boxes, 1, AccelTest::InArray(entries));
        const std::vector<LumivexCore::WideBVHNode> wide = AccelTest::WideNodesOf(tree);
        ASSERT_EQ(wide.size(), 1u);
        EXPECT_EQ(AccelTest::ExpectValidWideBVH({wide.data(), 0, 1}, {entries.data(), 0, 1, 0}, boxes), 1);
    }

    // A tree large enough to be collapsed on several threads: the same records
    // as one pass, also for a tree whose root sits at an offset.
    TEST(WideBVH, EightThreadsMakeTheOnePassRecords)
    {
        std::mt19937 random(31);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<AABB> boxes(300000);
        for (AABB& box : boxes)
        {
            const LumivexCore::float4 p = {100 * unit(random), 10 * unit(random), 100 * unit(random), 1};
            box = {p, {p.x + unit(random), p.y + unit(random), p.z + unit(random), 1}};
        }
        AccelTest::TempFile config(AccelTest::BVHConfigText("SAH", 4));
        for (const int32_t rootSlot : {0, 16000})
        {
            SCOPED_TRACE(rootSlot);
            BVH::Parameters layout;
            layout.nodeSlotOffset = rootSlot;
            const BVH tree(config.Path(), boxes, uint32_t(boxes.size()), layout);
            const std::vector<LumivexCore::WideBVHNode> onePass = AccelTest::WideNodesOf(tree, rootSlot);
            const std::vector<LumivexCore::WideBVHNode> threaded =
                LumivexCore::BuildWideBVH(tree.GetNodes(), tree.GetNodeCount(), rootSlot, tree.GetBounds(), 8);
            ASSERT_EQ(onePass.size(), threaded.size());
            EXPECT_EQ(std::memcmp(onePass.data(), threaded.data(), onePass.size() * sizeof(LumivexCore::WideBVHNode)),
                      0);
        }
    }
}
