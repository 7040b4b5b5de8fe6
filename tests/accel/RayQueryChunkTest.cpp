// A ray query's batch split into chunks, and each chunk's conversions into
// shares on several threads: every ray is written once and gets its own hit,
// whatever the split, and a failure part way leaves the query usable.

#include "../lumivex/LumivexTestEnvironment.h"

#include "Lumivex/Aggregates/Aggregate.h"
#include "Lumivex/Aggregates/AggregateFactory.h"
#include "Lumivex/Lumivex.h"
#include "Lumivex/Queries/RayQuery.h"
#include "Lumivex/Scene/Node.h"
#include "Lumivex/Scene/Scene.h"
#include "../support/CapturedStdout.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    using namespace LumivexCore;

    constexpr int kTriangles = 64;

    // A row of triangles at z = -5, triangle j over x in [2j, 2j + 1]
    struct TriangleRow
    {
        Context* context = &LumivexTest::TheContext();
        std::unique_ptr<Scene> scene;
        std::unique_ptr<Node> node;
        std::unique_ptr<Aggregate> aggregate;

        TriangleRow()
        {
            std::vector<TriangleRecord> triangles(kTriangles);
            for (int j = 0; j < kTriangles; ++j)
            {
                const float x = 2.0f * float(j);
                triangles[size_t(j)].positions[0] = {x, 0, -5, 1};
                triangles[size_t(j)].positions[1] = {x + 1, 0, -5, 1};
                triangles[size_t(j)].positions[2] = {x, 1, -5, 1};
            }
            TestSupport::CapturedStdout quiet;
            scene = std::make_unique<Scene>(context, 3 * kTriangles);
            node = std::make_unique<Node>(scene.get(), 3 * kTriangles, 0);
            node->SetData(&triangles.front().positions[0].x, 3 * kTriangles);
            scene->CreateInstance(node->GetIndex());
            aggregate.reset(CreateAggregate(Lumivex::Aggregate::Bounding, context, scene.get(), "Bounding.conf"));
        }
    };

    // Ray i aims at a triangle of its own along the row (-1: into the gap
    // beside it), so that a hit handed to another ray shows.
    int Target(size_t i) { return i % 9 == 0 ? -1 : int(i * 37 % kTriangles); }

    RayRecord RayOf(size_t i)
    {
        const int target = Target(i);
        const float x = target < 0 ? 2.0f * float(i % kTriangles) + 1.5f : 2.0f * float(target) + 0.25f;
        return {{x, 0.25f, 0, 0}, {0, 0, -1, 1000}, {}, {}};
    }

    // Traces rays 0 .. count through the row, counting the writes of each ray.
    std::vector<QueryHitRecord> TraceRow(RayQuery& query, TriangleRow& row, size_t count, bool anyHit,
                                         std::vector<std::atomic<int>>& writes)
    {
        std::vector<QueryHitRecord> hits(count);
        query.Trace(
            Lumivex::Aggregate::Bounding, row.aggregate.get(), count, anyHit,
            [&](size_t first, size_t n, RayRecord* records) {
                for (size_t k = 0; k < n; ++k)
                {
                    records[k] = RayOf(first + k);
                    ++writes[first + k];
                }
            },
            [&](size_t first, size_t n, const QueryHitRecord* records) {
                for (size_t k = 0; k < n; ++k)
                    hits[first + k] = records[k];
            });
        return hits;
    }

    // The rays whose hit is not their own target, at distance 5 for a
    // closest hit (an any-hit search reports no distance); at most five named.
    int WrongHits(const std::vector<QueryHitRecord>& hits, bool anyHit)
    {
        int wrong = 0;
        for (size_t i = 0; i < hits.size(); ++i)
        {
            const bool right = hits[i].triangle == Target(i) &&
                               (anyHit || Target(i) < 0 || std::abs(hits[i].t - 5.0f) < 1e-4f);
            if (!right && ++wrong <= 5)
                ADD_FAILURE() << "ray " << i << ": triangle " << hits[i].triangle << " at " << hits[i].t
                              << ", expected " << Target(i);
        }
        return wrong;
    }
}

TEST(RayQueryChunks, EveryRayIsWrittenOnceAndGetsItsOwnHit)
{
    TriangleRow row;
    struct Case
    {
        const char* what;
        size_t count, maxRaysPerChunk;
    } cases[] = {
        {"one ray, through host copies", 1, RayQuery::kMaxRaysPerChunk},
        {"the most rays copied", RayQuery::kMaxCopiedRays, RayQuery::kMaxRaysPerChunk},
        {"one full chunk, mapped", RayQuery::kMaxCopiedRays + 16, RayQuery::kMaxCopiedRays + 16},
        {"one ray past a chunk: two chunks of whole packets", 1001, 1000},
        {"a chunk per packet", 3001, 16},
        {"chunks smaller than a packet", 7, 5},
        {"one chunk in several shares", 100001, RayQuery::kMaxRaysPerChunk},
        {"several chunks of several shares", 200003, 70000},
    };
    for (const Case& c : cases)
        for (const bool anyHit : {false, true})
        {
            SCOPED_TRACE(std::string(c.what) + (anyHit ? ", any hit" : ", closest hit"));
            TestSupport::CapturedStdout quiet;
            RayQuery query(row.context, c.maxRaysPerChunk);
            quiet.End();
            std::vector<std::atomic<int>> writes(c.count);
            EXPECT_EQ(0, WrongHits(TraceRow(query, row, c.count, anyHit, writes), anyHit));
            int miscounted = 0;
            for (size_t i = 0; i < c.count; ++i)
                if (writes[i] != 1 && ++miscounted <= 5)
                    ADD_FAILURE() << "ray " << i << " written " << writes[i] << " times";
        }
}

// A reader that fails in the second chunk: the failure reaches the caller,
// and the next batch through the same query is traced whole.
TEST(RayQueryChunks, AFailureInAChunkLeavesTheQueryUsable)
{
    TriangleRow row;
    TestSupport::CapturedStdout quiet;
    RayQuery query(row.context, 1000);
    quiet.End();
    const size_t count = 3001;
    auto writeRays = [](size_t first, size_t n, RayRecord* records) {
        for (size_t k = 0; k < n; ++k)
            records[k] = RayOf(first + k);
    };
    EXPECT_THROW(query.Trace(Lumivex::Aggregate::Bounding, row.aggregate.get(), count, false, writeRays,
                             [](size_t first, size_t, const QueryHitRecord*) {
                                 if (first >= 1000)
                                     throw std::runtime_error("the reader gave up");
                             }),
                 std::runtime_error);
    std::vector<std::atomic<int>> writes(count);
    EXPECT_EQ(0, WrongHits(TraceRow(query, row, count, false, writes), false));
}
