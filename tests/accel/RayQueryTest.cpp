// Rays of the caller's own through the exported RayQuery: the hits of every
// aggregate kind against Naive's on random rays, what a hit record means
// (distance, weights, triangle, node, limits), occlusion against the closest
// hit, and instances placed by Refresh.

#include "../lumivex/LumivexTestEnvironment.h"
#include "KernelShapeInUse.h"
#include "TraceScenes.h"

#include "Lumivex/Lumivex.h"
#include "../support/CapturedStdout.h"
#include "../support/TraceKinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    using LumivexCore::TriangleRecord;

    // Sets the corners as points with w = 1 and leaves the rest of the record zeroed; the queries
    // here check geometry alone.
    TriangleRecord MakeTriangle(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2)
    {
        TriangleRecord record{};
        record.positions[0] = {x0, y0, z0, 1};
        record.positions[1] = {x1, y1, z1, 1};
        record.positions[2] = {x2, y2, z2, 1};
        return record;
    }

    // A scene of the exported interface: each group of triangles one node
    // with one instance (identity unless placed).
    struct QueryScene
    {
        LumivexCore::Context& context = LumivexTest::TheContext();
        // Members are destroyed in reverse order: instances, then nodes, then the scene they were
        // created from. Keep this order when adding members.
        std::unique_ptr<Lumivex::Scene> scene;
        std::vector<std::unique_ptr<Lumivex::Node>> nodes;
        std::vector<std::unique_ptr<Lumivex::Instance>> instances;

        explicit QueryScene(const std::vector<std::vector<TriangleRecord>>& groups)
        {
            // Scene and node sizes are given in vertices, three to a triangle, hence the factor 3
            // throughout.
            size_t total = 0;
            for (const auto& group : groups)
                total += group.size();
            TestSupport::CapturedStdout quiet;
            scene = std::make_unique<Lumivex::Scene>(int(3 * total));
            for (auto group : groups)
            {
                // The records lie one after another in the vector, so the address of the first
                // coordinate stands for the whole group. An empty group gets a node without data,
                // because front() needs an element.
                nodes.emplace_back(scene->CreateNode(int(3 * group.size()), Lumivex::Node::Static));
                if (!group.empty())
                    nodes.back()->SetData(&group.front().positions[0].x, int(3 * group.size()));
                // One instance for each node, in the same order, so instance i shows node i.
                instances.push_back(std::make_unique<Lumivex::Instance>(scene.get(), nodes.back().get()));
            }
            quiet.End();
        }

        // The aggregate is given a bare pointer to the scene, so callers let it go before this
        // QueryScene.
        std::unique_ptr<Lumivex::Aggregate> Build(Lumivex::Aggregate::Type type, const char* config)
        {
            TestSupport::CapturedStdout quiet;
            auto aggregate = std::make_unique<Lumivex::Aggregate>(type, scene.get(), config);
            quiet.End();
            return aggregate;
        }
    };

    using TestSupport::TraceKind;

    // Hit i answers ray i. With no rays the count is 0, which the query accepts even with null
    // arrays.
    std::vector<Lumivex::Hit> Intersect(Lumivex::Aggregate& aggregate, const std::vector<Lumivex::Ray>& rays)
    {
        Lumivex::RayQuery query;
        std::vector<Lumivex::Hit> hits(rays.size());
        query.Intersect(&aggregate, rays.data(), hits.data(), int(rays.size()));
        return hits;
    }

    // Whether a hit is the expected one: the same triangle of the same node at
    // the same distance, or where the nearest hits tie, another hit at the
    // same distance within rounding.
    // With sameTriangleRounding, the same triangle's distance may differ by
    // that much relative to itself (a distance computed in scalar and in
    // vector arithmetic, which the compiler fuses differently).
    bool SameHit(const Lumivex::Hit& a, const Lumivex::Hit& e, float sameTriangleRounding = 0.0f)
    {
        const float difference = std::fabs(a.distance - e.distance);
        return a.triangle == e.triangle && a.node == e.node
                   ? (e.triangle < 0 || difference <= sameTriangleRounding * e.distance)
                   : (a.triangle >= 0 && e.triangle >= 0 && difference <= 1e-5f * e.distance);
    }

    // Random rays through the generated scene split into three nodes, some
    // starting beyond a near distance, some ending early.
    std::vector<Lumivex::Ray> RandomRays(size_t count)
    {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> place(-3.0f, 3.0f), unit(0.0f, 1.0f);
        std::normal_distribution<float> gauss;
        std::vector<Lumivex::Ray> rays(count);
        for (size_t i = 0; i < rays.size(); ++i)
        {
            const float dx = gauss(random), dy = gauss(random), dz = gauss(random);
            const float nearDistance = i % 5 == 0 ? unit(random) : 0.0f;
            const float farDistance = i % 7 == 0 ? nearDistance + 2.0f * unit(random) : 1e30f;
            rays[i] = {{place(random), place(random) * 0.5f + 0.5f, place(random)}, nearDistance, {dx, dy, dz},
                       farDistance};
        }
        return rays;
    }

    QueryScene GeneratedSceneInThreeNodes()
    {
        const AccelTest::TraceScene source = AccelTest::GeneratedScene();
        const size_t third = source.triangles.size() / 3;
        return QueryScene({{source.triangles.begin(), source.triangles.begin() + third},
                           {source.triangles.begin() + third, source.triangles.begin() + 2 * third},
                           {source.triangles.begin() + 2 * third, source.triangles.end()}});
    }

    // The direction is passed on as it is, not normalised, and distances and limits count in its
    // length. The default far limit is beyond anything in these scenes.
    Lumivex::Ray MakeRay(float ox, float oy, float oz, float dx, float dy, float dz, float nearDistance = 0.0f,
                         float farDistance = 1e30f)
    {
        return {{ox, oy, oz}, nearDistance, {dx, dy, dz}, farDistance};
    }
}

// One triangle in the second node: the hit's distance along a direction of
// any length, its weights, its triangle and node, and the near and far limits.
TEST(RayQuery, AHitNamesItsPointTriangleAndNode)
{
    // Node 0: one triangle far off; node 1: a decoy, then the target at z = -5
    // with corners p0 = (0, 0), p1 = (4, 0), p2 = (0, 4).
    QueryScene library({{MakeTriangle(100, 100, 100, 101, 100, 100, 100, 101, 100)},
                        {MakeTriangle(50, 0, -5, 51, 0, -5, 50, 1, -5), MakeTriangle(0, 0, -5, 4, 0, -5, 0, 4, -5)}});
    struct Case
    {
        const char* what;
        Lumivex::Ray ray;
        bool hit;
        float distance, u, v;
    } cases[] = {
        // The point (1, 2, -5) = 0.25 p0 + 0.25 p1 + 0.5 p2
        {"unit direction", MakeRay(1, 2, 0, 0, 0, -1), true, 5.0f, 0.25f, 0.5f},
        {"direction of length 2: distance in its units", MakeRay(1, 2, 0, 0, 0, -2), true, 2.5f, 0.25f, 0.5f},
        {"far limit before the triangle", MakeRay(1, 2, 0, 0, 0, -1, 0.0f, 4.9f), false, 0, 0, 0},
        {"near limit past the triangle", MakeRay(1, 2, 0, 0, 0, -1, 5.1f, 100.0f), false, 0, 0, 0},
        {"far not beyond near", MakeRay(1, 2, 0, 0, 0, -1, 3.0f, 3.0f), false, 0, 0, 0},
        {"pointing away", MakeRay(1, 2, 0, 0, 0, 1), false, 0, 0, 0},
        {"beside the triangle", MakeRay(3, 3, 0, 0, 0, -1), false, 0, 0, 0},
    };
    std::vector<Lumivex::Ray> rays;
    for (const Case& c : cases)
        rays.push_back(c.ray);
    for (const TraceKind& kind : TestSupport::TraceKinds())
    {
        auto aggregate = library.Build(kind.type, kind.config);
        const std::vector<Lumivex::Hit> hits = Intersect(*aggregate, rays);
        for (size_t i = 0; i < rays.size(); ++i)
        {
            SCOPED_TRACE(std::string(kind.name) + ": " + cases[i].what);
            if (!cases[i].hit)
            {
                EXPECT_EQ(-1, hits[i].triangle);
                EXPECT_EQ(-1, hits[i].node);
                EXPECT_EQ(-1, hits[i].instance);
                EXPECT_TRUE(std::isinf(hits[i].distance));
                continue;
            }
            EXPECT_NEAR(cases[i].distance, hits[i].distance, 1e-4f);
            EXPECT_NEAR(cases[i].u, hits[i].u, 1e-4f);
            EXPECT_NEAR(cases[i].v, hits[i].v, 1e-4f);
            EXPECT_EQ(1, hits[i].triangle) << "the second triangle of its node";
            EXPECT_EQ(1, hits[i].node);
            EXPECT_EQ(kind.type == Lumivex::Aggregate::MultiLevel ? 1 : -1, hits[i].instance);
        }
    }
}

// Short rays from points just off a surface far from the world's origin, as
// ambient occlusion casts them: the distance must be right relative to itself
// (to 1e-4), so its error may grow with the triangle's size but not with how
// far the scene lies from the origin.
TEST(RayQuery, ShortDistancesAreExactRelativeToThemselves)
{
    // A tilted triangle of about 2 units, 1700 units from the origin
    const double p0[3] = {1000.0, 1001.0, 999.5}, p1[3] = {1001.5, 1000.0, 1000.5}, p2[3] = {1000.0, 1002.0, 1001.0};
    QueryScene library({{MakeTriangle(float(p0[0]), float(p0[1]), float(p0[2]), float(p1[0]), float(p1[1]),
                                      float(p1[2]), float(p2[0]), float(p2[1]), float(p2[2]))}});
    // The plane, in double
    const double e0[3] = {p0[0] - p2[0], p0[1] - p2[1], p0[2] - p2[2]};
    const double e1[3] = {p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]};
    const double n[3] = {e0[1] * e1[2] - e0[2] * e1[1], e0[2] * e1[0] - e0[0] * e1[2], e0[0] * e1[1] - e0[1] * e1[0]};
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Lumivex::Ray> rays;
    std::vector<double> expected;
    for (int i = 0; i < 256; ++i)
    {
        // A point inside the triangle, lifted off it by 1e-3 .. 1e-1 along the
        // normal, and a ray back towards the triangle
        double a = unit(random), b = unit(random);
        if (a + b > 1.0)
            a = 1.0 - a, b = 1.0 - b;
        const double lift = std::pow(10.0, -3.0 + 2.0 * unit(random));
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        float origin[3], direction[3];
        for (int k = 0; k < 3; ++k)
        {
            const double onPlane = p2[k] + a * e0[k] + b * e1[k];
            origin[k] = float(onPlane + lift * n[k] / length);
            direction[k] = float(-n[k] / length + 0.3 * (unit(random) - 0.5));
        }
        rays.push_back(MakeRay(origin[0], origin[1], origin[2], direction[0], direction[1], direction[2]));
        // Where the ray, as floats, meets the plane of the float corners, in double
        double toPlane = 0.0, along = 0.0;
        for (int k = 0; k < 3; ++k)
        {
            toPlane += n[k] * (double(float(p2[k])) - double(origin[k]));
            along += n[k] * double(direction[k]);
        }
        expected.push_back(toPlane / along);
    }
    for (const TraceKind& kind : TestSupport::TraceKinds())
    {
        auto aggregate = library.Build(kind.type, kind.config);
        const std::vector<Lumivex::Hit> hits = Intersect(*aggregate, rays);
        double worst = 0.0;
        int missed = 0;
        for (size_t i = 0; i < rays.size(); ++i)
        {
            if (hits[i].triangle < 0)
            {
                ++missed; // a ray that meets the triangle within float precision of its edge
                continue;
            }
            worst = std::max(worst, std::fabs(double(hits[i].distance) - expected[i]) / expected[i]);
        }
        EXPECT_LT(missed, 8) << kind.name;
        EXPECT_LT(worst, 1e-4) << kind.name << ": the worst relative error of a hit's distance";
    }
}

// Random rays through the generated scene, split into three nodes: rays from
// inside the scene's boxes and from outside, in every direction, with near
// and far limits that cut some hits off. Every kind finds Naive's hits:
// the same distance, and the same triangle unless another lies at that
// distance too. Occlusion answers whether Intersect found anything.
TEST(RayQuery, EveryKindFindsNaivesHitsAndOcclusionAgrees)
{
    QueryScene library = GeneratedSceneInThreeNodes();
    const std::vector<Lumivex::Ray> rays = RandomRays(3001); // not a whole number of packets
    auto naive = library.Build(Lumivex::Aggregate::Naive, "");
    const std::vector<Lumivex::Hit> expected = Intersect(*naive, rays);
    int hits = 0;
    for (const Lumivex::Hit& hit : expected)
        hits += hit.triangle >= 0;
    ASSERT_GT(hits, int(rays.size()) / 4);
    ASSERT_LT(hits, int(rays.size()) * 9 / 10) << "some rays must miss";

    Lumivex::RayQuery query;
    for (const TraceKind& kind : TestSupport::TraceKinds())
    {
        SCOPED_TRACE(kind.name);
        auto aggregate = library.Build(kind.type, kind.config);
        const std::vector<Lumivex::Hit> actual = Intersect(*aggregate, rays);
        std::unique_ptr<bool[]> occluded(new bool[rays.size()]);
        query.Occluded(aggregate.get(), rays.data(), occluded.get(), int(rays.size()));
        int mismatches = 0;
        for (size_t i = 0; i < rays.size(); ++i)
        {
            const Lumivex::Hit& a = actual[i];
            const Lumivex::Hit& e = expected[i];
            if (!SameHit(a, e) && ++mismatches <= 5)
                ADD_FAILURE() << "ray " << i << ": triangle " << a.triangle << " of node " << a.node << " at "
                              << a.distance << ", Naive: " << e.triangle << " of node " << e.node << " at "
                              << e.distance;
            if (occluded[i] != (e.triangle >= 0) && ++mismatches <= 5)
                ADD_FAILURE() << "ray " << i << ": occluded " << occluded[i];
        }
        EXPECT_EQ(0, mismatches);
    }
}

// The kernels' two shapes (packets of rays, or one ray per work-item walking
// without a stack) find the same closest hits and the same occlusion, every
// kind, Naive included; a distance may differ in its last bits.
TEST(RayQuery, BothKernelShapesFindTheSameHits)
{
    QueryScene library = GeneratedSceneInThreeNodes();
    const std::vector<Lumivex::Ray> rays = RandomRays(3001);
    Lumivex::RayQuery query;
    for (const TraceKind& kind : TestSupport::TraceKinds())
    {
        SCOPED_TRACE(kind.name);
        auto aggregate = library.Build(kind.type, kind.config);
        std::vector<std::vector<Lumivex::Hit>> hits;
        std::vector<std::vector<char>> occlusion;
        for (const LumivexCore::KernelShape shape : AccelTest::kBothKernelShapes)
        {
            AccelTest::KernelShapeInUse inUse(shape);
            hits.push_back(Intersect(*aggregate, rays));
            std::unique_ptr<bool[]> occluded(new bool[rays.size()]);
            query.Occluded(aggregate.get(), rays.data(), occluded.get(), int(rays.size()));
            occlusion.emplace_back(occluded.get(), occluded.get() + rays.size());
        }
        int mismatches = 0;
        for (size_t i = 0; i < rays.size(); ++i)
        {
            const Lumivex::Hit& gpu = hits[1][i];
            const Lumivex::Hit& cpu = hits[0][i];
            if ((!SameHit(gpu, cpu, 1e-6f) || occlusion[1][i] != occlusion[0][i]) && ++mismatches <= 5)
                ADD_FAILURE() << "ray " << i << ": GPU shape: triangle " << gpu.triangle << " of node " << gpu.node
                              << " at " << gpu.distance << ", occluded " << int(occlusion[1][i])
                              << "; CPU shape: triangle " << cpu.triangle << " of node " << cpu.node << " at "
                              << cpu.distance << ", occluded " << int(occlusion[0][i]);
        }
        EXPECT_EQ(0, mismatches);
    }
}

// A ray in world space hits an instance where its last placement put it, and
// passes where it stood before; a hit names its instance, node and triangle.
TEST(RayQuery, RaysMeetInstancesWhereRefreshPlacedThem)
{
    QueryScene library({{MakeTriangle(-1, -1, 0, 1, -1, 0, -1, 1, 0), MakeTriangle(1, -1, 0, 1, 1, 0, -1, 1, 0)},
                        {MakeTriangle(-1, -1, 0, 1, -1, 0, -1, 1, 0), MakeTriangle(1, -1, 0, 1, 1, 0, -1, 1, 0)}});
    auto aggregate = library.Build(Lumivex::Aggregate::MultiLevel, "MultiBVH.conf");
    // The second quad moved 10 along x and 3 back
    float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, -3, 1};
    library.instances[1]->SetTransformation(moved);
    TestSupport::CapturedStdout quiet;
    aggregate->Refresh();
    quiet.End();
    struct Case
    {
        const char* what;
        Lumivex::Ray ray;
        int instance, node, triangle; // -1: a miss
        float distance;
    } cases[] = {
        {"the second quad where it moved", MakeRay(10.5f, 0.2f, 5, 0, 0, -1), 1, 1, 1, 8.0f},
        {"the first quad stays; the second no longer stands there", MakeRay(0.5f, 0.2f, 5, 0, 0, -1), 0, 0, 1, 5.0f},
        // The scene's triangle 0: a hit on it is no miss
        {"the first triangle of the first quad", MakeRay(-0.5f, -0.2f, 5, 0, 0, -1), 0, 0, 0, 5.0f},
        {"beside both quads", MakeRay(20, 0, 5, 0, 0, -1), -1, -1, -1, 0.0f},
    };
    std::vector<Lumivex::Ray> rays;
    for (const Case& c : cases)
        rays.push_back(c.ray);
    const std::vector<Lumivex::Hit> hits = Intersect(*aggregate, rays);
    for (size_t i = 0; i < rays.size(); ++i)
    {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(cases[i].instance, hits[i].instance);
        EXPECT_EQ(cases[i].node, hits[i].node);
        EXPECT_EQ(cases[i].triangle, hits[i].triangle);
        if (cases[i].triangle >= 0)
            EXPECT_NEAR(cases[i].distance, hits[i].distance, 1e-4f);
    }
}

TEST(RayQuery, BadArgumentsAreRefusedBeforeAnyTrace)
{
    QueryScene library({{MakeTriangle(0, 0, -5, 4, 0, -5, 0, 4, -5)}});
    auto aggregate = library.Build(Lumivex::Aggregate::Bounding, "Bounding.conf");
    Lumivex::RayQuery query;
    // A ray that does hit the triangle, so that in each refused call the one bad argument is the
    // cause.
    Lumivex::Ray ray = MakeRay(1, 1, 0, 0, 0, -1);
    Lumivex::Hit hit{};
    bool occluded = false;
    EXPECT_THROW(query.Intersect(nullptr, &ray, &hit, 1), std::invalid_argument);
    EXPECT_THROW(query.Intersect(aggregate.get(), &ray, &hit, -1), std::invalid_argument);
    EXPECT_THROW(query.Intersect(aggregate.get(), nullptr, &hit, 1), std::invalid_argument);
    EXPECT_THROW(query.Occluded(aggregate.get(), &ray, nullptr, 1), std::invalid_argument);
    // With a count of zero, null arrays are accepted.
    EXPECT_NO_THROW(query.Intersect(aggregate.get(), nullptr, nullptr, 0));
    // The same query object still works after the refusals. The flag starts false, so true must
    // have been written by this call.
    query.Occluded(aggregate.get(), &ray, &occluded, 1);
    EXPECT_TRUE(occluded);
}
