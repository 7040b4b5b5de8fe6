// The statistics build of the trace program counts, per ray, the nodes and
// leaves a search enters and the triangles it tests. Pinned here on scenes
// whose answer is known, these counts catch what no image shows: a walk that
// visits the farther child first, or a leaf entered for rays that cannot
// reach it, finds the same hits and only runs slower.

#include "../lumivex/LumivexTestEnvironment.h"

#include "Lumivex/Aggregates/Aggregate.h"
#include "Lumivex/Aggregates/Bounding.h"
#include "Lumivex/Lumivex.h"
#include "Lumivex/Queries/RayQuery.h"
#include "Lumivex/Render/Renderer.h"
#include "Lumivex/Scene/Node.h"
#include "Lumivex/Scene/Scene.h"
#include "../support/CapturedStdout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
    using LumivexCore::TriangleRecord;

    // The square over [x, x + 1] x [y, y + 1], at depth z along its edge at y
    // and z + slope along its edge at y + 1, as two triangles.
    void AddSquare(std::vector<TriangleRecord>& triangles, float x, float y, float z, float slope)
    {
        const float corners[2][3][2] = {{{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 1}, {0, 1}}};
        for (const auto& triangle : corners)
        {
            TriangleRecord record{};
            for (int c = 0; c < 3; ++c)
                record.positions[c] = {x + triangle[c][0], y + triangle[c][1], z + slope * triangle[c][1], 1};
            triangles.push_back(record);
        }
    }

    // Leaves of one square each, so that a leaf is a square. One file per
    // process: ctest runs the cases as parallel processes, and one writing
    // the file while another reads it made the other's tree from a torn file.
    std::string SquarePerLeafConfig()
    {
        const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                           ("lumivex-work-count-" + std::to_string(getpid()) + ".conf");
        std::ofstream(path) << "BVH\n{\n    MaxPrimsInNode = 2\n    SplitMode = \"SAH\"\n    SAH\n    {\n        BucketCount = 16\n    }\n}\n";
        return path.string();
    }

    // The statistics build for the length of a test, the ordinary one after.
    struct CountingWork
    {
        CountingWork() { LumivexCore::Renderer::CountWork(LumivexTest::TheContext(), true); }
        ~CountingWork() { LumivexCore::Renderer::CountWork(LumivexTest::TheContext(), false); }
    };

    struct Work
    {
        int nodes, leaves, tests;
    };

    struct WorkCase
    {
        const char* name;
        std::vector<float> squares; // x, y, z, slope of each square
        int type;                   // Lumivex::Aggregate::Type
        bool anyHit;                // stop at a ray's first hit
        float rayX, rayY;           // the rays start about (rayX, rayY, 0) and head along -z
        Work expected;              // per ray; nodes -1: not pinned
    };

    std::ostream& operator<<(std::ostream& out, const WorkCase& c) { return out << c.name; }

    class WorkCounts : public testing::TestWithParam<WorkCase>
    {
    };
}

TEST_P(WorkCounts, PerRayAsTheSceneDictates)
{
    const WorkCase& c = GetParam();
    LumivexCore::Context& context = LumivexTest::TheContext();
    std::vector<TriangleRecord> triangles;
    for (size_t i = 0; i + 3 < c.squares.size(); i += 4)
        AddSquare(triangles, c.squares[i], c.squares[i + 1], c.squares[i + 2], c.squares[i + 3]);

    TestSupport::CapturedStdout quiet;
    LumivexCore::Scene scene(&context, int(3 * triangles.size()));
    LumivexCore::Node node(&scene, int(3 * triangles.size()), Lumivex::Node::Static);
    node.SetData(reinterpret_cast<const float*>(triangles.data()), int(3 * triangles.size()));
    std::unique_ptr<LumivexCore::Aggregate> aggregate;
    if (c.type == Lumivex::Aggregate::Bounding)
    {
        const std::string config = SquarePerLeafConfig();
        aggregate = std::make_unique<LumivexCore::Bounding>(&context, &scene, config);
        std::filesystem::remove(config);
    }
    else
        aggregate = std::make_unique<LumivexCore::Aggregate>(&context, &scene);
    LumivexCore::RayQuery query(&context);
    quiet.End();

    // A packet of rays through the middle of the square they aim at
    std::vector<LumivexCore::RayRecord> rays(16);
    for (size_t i = 0; i < rays.size(); ++i)
        rays[i] = {{c.rayX + 0.05f * float(i % 4), c.rayY + 0.05f * float(i / 4), 0, 0}, {0, 0, -1, 100}, {}, {}};
    std::vector<LumivexCore::QueryHitRecord> hits(rays.size());
    {
        CountingWork counting;
        query.Trace(c.type, aggregate.get(), rays.data(), hits.data(), rays.size(), c.anyHit);
    }
    for (size_t i = 0; i < hits.size(); ++i)
    {
        SCOPED_TRACE("ray " + std::to_string(i));
        if (c.expected.nodes >= 0)
            EXPECT_EQ(hits[i].unused[0], c.expected.nodes) << "nodes entered";
        EXPECT_EQ(hits[i].unused[1], c.expected.leaves) << "leaves entered";
        EXPECT_EQ(hits[i].unused[2], c.expected.tests) << "triangles tested";
    }
    // The counts ride beside the hits, which stay what they are
    std::vector<LumivexCore::QueryHitRecord> plain(rays.size());
    query.Trace(c.type, aggregate.get(), rays.data(), plain.data(), rays.size(), c.anyHit);
    for (size_t i = 0; i < hits.size(); ++i)
    {
        EXPECT_EQ(hits[i].triangle, plain[i].triangle);
        EXPECT_EQ(plain[i].unused[0], 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, WorkCounts,
    testing::Values(
        // The nearer square's leaf holds the hit, so the farther one, whose
        // box starts beyond it, is never entered
        WorkCase{"NearerOfTwoStackedSquares", {0, 0, -1, 0, 0, 0, -3, 0}, Lumivex::Aggregate::Bounding, false, 0.3f,
                 0.3f, {1, 1, 2}},
        WorkCase{"NearerOfTwoStackedSquaresListedLast", {0, 0, -3, 0, 0, 0, -1, 0}, Lumivex::Aggregate::Bounding,
                 false, 0.3f, 0.3f, {1, 1, 2}},
        // Rays down onto one square of a row enter its leaf alone
        WorkCase{"OneSquareOfARow",
                 {0, 0, -2, 0, 2, 0, -2, 0, 4, 0, -2, 0, 6, 0, -2, 0, 8, 0, -2, 0, 10, 0, -2, 0, 12, 0, -2, 0, 14, 0, -2, 0},
                 Lumivex::Aggregate::Bounding, false, 6.3f, 0.3f, {-1, 1, 2}},
        // A slanted square whose box the rays enter first, hit at 2.2 behind
        // a flat one hit at 2: the closest hit needs both leaves, the first
        // hit only the slanted one
        WorkCase{"ClosestHitBehindAFirstHit", {0, 0, -1, -4, 0, 0, -2, 0}, Lumivex::Aggregate::Bounding, false, 0.3f,
                 0.3f, {1, 2, 4}},
        WorkCase{"FirstHitEndsTheSearch", {0, 0, -1, -4, 0, 0, -2, 0}, Lumivex::Aggregate::Bounding, true, 0.3f, 0.3f,
                 {1, 1, 2}},
        // Rays past the tree's box enter its root and nothing below
        WorkCase{"PastTheTree", {0, 0, -1, 0, 0, 0, -3, 0}, Lumivex::Aggregate::Bounding, false, 5.0f, 5.0f, {1, 0, 0}},
        // Without a hierarchy every ray tests every triangle
        WorkCase{"EveryTriangleWithoutAHierarchy", {0, 0, -1, 0, 0, 0, -3, 0}, Lumivex::Aggregate::Naive, false, 0.3f,
                 0.3f, {0, 0, 4}}),
    [](const testing::TestParamInfo<WorkCase>& info) { return std::string(info.param.name); });
