// What every aggregate kind must trace the same way, with answers known in
// closed form rather than by comparison alone: the rays' near and far limits,
// rays parallel to the axes, the absolute shade of a face-on triangle from
// either side, and (two-level kind) normals interpolated between corners.

#include "../lumivex/LumivexTestEnvironment.h"
#include "TraceScenes.h"

#include "Lumivex/Aggregates/Aggregate.h"
#include "Lumivex/Aggregates/AggregateFactory.h"
#include "Lumivex/Lumivex.h"
#include "Lumivex/Queries/RayQuery.h"
#include "Lumivex/Rays/RayRecord.h"
#include "Lumivex/Rays/RayGenerator.h"
#include "Lumivex/Render/RenderTarget.h"
#include "Lumivex/Render/Renderer.h"
#include "Lumivex/Scene/Node.h"
#include "Lumivex/Scene/Scene.h"
#include "Lumivex/Textures/AtlasImage.h"
#include "Lumivex/Textures/TexturePacker.h"
#include "../support/CapturedStdout.h"
#include "../support/TraceKinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    using namespace LumivexCore;

    using Kind = TestSupport::TraceKind; // built with its shipped file of the run-time directory
    const std::vector<Kind> kKinds = TestSupport::TraceKinds();

    struct Camera
    {
        float4 eye, target;
        int width = 33, height = 33; // odd: the centre ray runs exactly along the view axis
        float nearDistance = 0.0f, farDistance = 1000.0f;
        float fieldOfView = 60.0f;
    };

    using LumivexCore::RayRecord;

    struct Picture
    {
        std::vector<float4> pixels;
        std::vector<RayRecord> rays;
        int width;
        const float4& Centre() const { return pixels[std::size_t(pixels.size() / 2)]; }
    };

    // The triangles as one Static node with one identity instance, traced by
    // one kind (with a white atlas for the two-level kind's texture lookups).
    Picture Trace(const Kind& kind, const std::vector<TriangleRecord>& triangles, const Camera& camera)
    {
        Context* context = &LumivexTest::TheContext();
        const int slots = int(triangles.size()) * 3;
        TestSupport::CapturedStdout quiet;
        Scene scene(context, slots);
        Node node(&scene, slots, 0);
        node.SetData(&triangles.front().positions[0].x, slots);
        scene.CreateInstance(node.GetIndex());
        AtlasImage atlas(context, 16, 16);
        TexturePacker textures(context, 16, 16, 1, &atlas);
        scene.SetTextureManager(&textures);
        std::unique_ptr<Aggregate> aggregate(CreateAggregate(kind.type, context, &scene, kind.config));
        quiet.End();

        RayGenerator rays(context);
        rays.SetCamera(camera.eye, camera.target, {0, 1, 0, 0}, float(camera.width) / float(camera.height),
                       camera.fieldOfView, camera.width, camera.height, camera.nearDistance, camera.farDistance);
        rays.Generate();
        RenderTarget target(context, camera.width, camera.height);
        Renderer renderer(context);
        renderer.Render(kind.type, &scene, aggregate.get(), &rays, &target);
        Picture picture;
        picture.width = camera.width;
        const float4* pixels = target.GetData();
        picture.pixels.assign(pixels, pixels + camera.width * camera.height);
        picture.rays.resize(picture.pixels.size());
        context->GetQueue().enqueueReadBuffer(rays.GetRayBuffer(), CL_TRUE, 0, picture.rays.size() * sizeof(RayRecord),
                                              picture.rays.data());
        return picture;
    }

    const auto Triangle = &AccelTest::UntexturedTriangle;

    // What the camera sees of nothing: the scene's one triangle lies behind it.
    float4 Background(const Kind& kind, const Camera& camera)
    {
        return Trace(kind, {Triangle({-1, -1, 50, 1}, {1, -1, 50, 1}, {0, 1, 50, 1})}, camera).Centre();
    }

    // The kernels' shading model, on the host: a two-sided white surface under
    // a sky/ground ambient, a key light from (2, 4, 3) and a headlight.
    std::array<double, 3> Shade(std::array<double, 3> n, std::array<double, 3> d)
    {
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (double& c : n)
            c /= length;
        double facing = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
        if (facing > 0)
        {
            for (double& c : n)
                c = -c;
            facing = -facing;
        }
        const double sky[3] = {0.22, 0.25, 0.30}, ground[3] = {0.14, 0.12, 0.10}, keyColour[3] = {0.45, 0.41, 0.34};
        const double key = std::max(0.0, (2 * n[0] + 4 * n[1] + 3 * n[2]) / std::sqrt(29.0));
        std::array<double, 3> colour;
        for (int c = 0; c < 3; ++c)
            colour[c] = ground[c] + (sky[c] - ground[c]) * (0.5 + 0.5 * n[1]) + keyColour[c] * key - 0.30 * facing;
        return colour;
    }

    void ExpectColour(const float4& pixel, const std::array<double, 3>& expected, double tolerance)
    {
        EXPECT_NEAR(pixel.x, expected[0], tolerance);
        EXPECT_NEAR(pixel.y, expected[1], tolerance);
        EXPECT_NEAR(pixel.z, expected[2], tolerance);
        EXPECT_EQ(pixel.w, 1.0f);
    }

    bool SameColour(const float4& a, const float4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

    // A face-on triangle around the view axis at distance 2 from the eye.
    const Camera kFaceOn{{0, 0, 2, 1}, {0, 0, 0, 1}};
    const TriangleRecord kFaceOnTriangle = Triangle({-1, -1, 0, 1}, {1, -1, 0, 1}, {0, 1, 0, 1});
}

// Hits count only between the ray's near and far distances.
struct LimitCase
{
    float nearDistance, farDistance;
    bool hit;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << "near " << c.nearDistance << ", far " << c.farDistance; }

class NearAndFar : public testing::TestWithParam<LimitCase>
{
};

TEST_P(NearAndFar, BoundTheHitsOfEveryKind)
{
    Camera camera = kFaceOn;
    camera.nearDistance = GetParam().nearDistance;
    camera.farDistance = GetParam().farDistance;
    for (const Kind& kind : kKinds)
    {
        SCOPED_TRACE(kind.name);
        const float4 centre = Trace(kind, {kFaceOnTriangle}, camera).Centre();
        if (GetParam().hit)
            ExpectColour(centre, Shade({0, 0, 1}, {0, 0, -1}), 1e-4);
        else
            EXPECT_TRUE(SameColour(centre, Background(kind, camera)));
    }
}

INSTANTIATE_TEST_SUITE_P(TraceBehaviour, NearAndFar,
                         testing::Values(LimitCase{0.0f, 1000.0f, true}, LimitCase{1.0f, 3.0f, true},
                                         LimitCase{3.0f, 1000.0f, false}, // the triangle is nearer than near
                                         LimitCase{0.0f, 1.0f, false},    // and farther than far
                                         LimitCase{2.5f, 1.5f, false}),   // far below near: an empty interval
                         [](const testing::TestParamInfo<LimitCase>& info) {
                             return "Case" + std::to_string(info.index);
                         });

// The absolute shade of a face-on triangle seen along the view axis, from
// its front and from its back (both windings): the shading is two-sided.
TEST(TraceBehaviour, FaceOnTriangleHasTheSameKnownShadeInBothWindings)
{
    const TriangleRecord reversed = Triangle(kFaceOnTriangle.positions[0], kFaceOnTriangle.positions[2],
                                             kFaceOnTriangle.positions[1]);
    const std::array<double, 3> expected = Shade({0, 0, 1}, {0, 0, -1}); // about (0.731, 0.713, 0.689)
    for (const Kind& kind : kKinds)
        for (const TriangleRecord& triangle : {kFaceOnTriangle, reversed})
        {
            SCOPED_TRACE(kind.name);
            ExpectColour(Trace(kind, {triangle}, kFaceOn).Centre(), expected, 1e-4);
        }
}

// Rays with zero x and y components (the centre column and row of an odd
// target, and the centre ray along the axis) against boxes that are flat in
// z: every kind traces exactly what Naive traces, and the centre ray hits.
TEST(TraceBehaviour, AxisParallelRaysMatchNaive)
{
    const std::vector<TriangleRecord> triangles = {
        Triangle({-1.3f, -1.1f, -1, 1}, {1.7f, -0.9f, -1, 1}, {0.1f, 1.9f, -1, 1}),
        Triangle({-0.35f, -0.45f, 0.5f, 1}, {0.55f, -0.25f, 0.5f, 1}, {0.05f, 0.65f, 0.5f, 1}),
        Triangle({0.6f, 0.3f, 1.2f, 1}, {0.95f, 0.3f, 1.2f, 1}, {0.6f, 0.7f, 1.2f, 1}),
        Triangle({-2.1f, -0.2f, 0.0f, 1}, {-0.7f, -0.15f, 0.0f, 1}, {-1.4f, 0.9f, 0.0f, 1})};
    const Camera camera{{0, 0, 5, 1}, {0, 0, 0, 1}, 41, 41};
    const Picture naive = Trace(TestSupport::TraceKindOf(Lumivex::Aggregate::Naive), triangles, camera);
    const float4& axis = naive.rays[naive.rays.size() / 2].direction;
    ASSERT_TRUE(axis.x == 0.0f && axis.y == 0.0f) << "the centre ray must run along the axis";
    ExpectColour(naive.Centre(), Shade({0, 0, 1}, {0, 0, -1}), 1e-4);
    for (const Kind& kind : kKinds)
    {
        SCOPED_TRACE(kind.name);
        const Picture picture = Trace(kind, triangles, camera);
        int differing = 0;
        for (std::size_t i = 0; i < picture.pixels.size(); ++i)
            differing += !SameColour(picture.pixels[i], naive.pixels[i]);
        EXPECT_EQ(differing, 0);
    }
}

// The two-level kind shades with the corner normals of the record, weighted
// by the hit's barycentric coordinates: a quad whose four corners lean four
// ways, checked at pixels across it against the host's interpolation.
TEST(TraceBehaviour, VertexNormalsAreInterpolatedAcrossTheTriangle)
{
    const float4 corners[4] = {{-1, -1, 0, 1}, {1, -1, 0, 1}, {1, 1, 0, 1}, {-1, 1, 0, 1}};
    const float4 normals[4] = {{-0.6f, -0.3f, 0.74f, 0}, {0.5f, -0.5f, 0.707f, 0}, {0.2f, 0.7f, 0.68f, 0},
                               {-0.4f, 0.6f, 0.69f, 0}};
    auto cornerTriangle = [&](int a, int b, int c) {
        TriangleRecord record = Triangle(corners[a], corners[b], corners[c]);
        record.normals[0] = normals[a];
        record.normals[1] = normals[b];
        record.normals[2] = normals[c];
        return record;
    };
    const std::vector<TriangleRecord> quad = {cornerTriangle(0, 1, 2), cornerTriangle(0, 2, 3)};
    const Camera camera{{0, 0, 3, 1}, {0, 0, 0, 1}, 41, 41};
    const Picture picture = Trace(TestSupport::TraceKindOf(Lumivex::Aggregate::MultiLevel), quad, camera);

    int checked = 0;
    for (int y = 1; y < camera.height; y += 3)
        for (int x = 1; x < camera.width; x += 3)
        {
            const RayRecord& ray = picture.rays[std::size_t(y * camera.width + x)];
            // The ray meets z = 0 at (px, py); pick the triangle and its barycentric weights there.
            const double t = -double(ray.origin.z) / ray.direction.z;
            const double px = ray.origin.x + t * ray.direction.x, py = ray.origin.y + t * ray.direction.y;
            if (std::fabs(px) > 0.95 || std::fabs(py) > 0.95 || std::fabs(px - py) < 0.05)
                continue; // off the quad, or too near the shared diagonal
            const int third = px > py ? 1 : 3; // (0, 1, 2) below the diagonal, (0, 2, 3) above
            const int ids[3] = {0, third == 1 ? 1 : 2, third == 1 ? 2 : 3};
            double weights[3];
            auto area = [](double ax, double ay, double bx, double by, double cx, double cy) {
                return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
            };
            const float4 &a = corners[ids[0]], &b = corners[ids[1]], &c = corners[ids[2]];
            const double whole = area(a.x, a.y, b.x, b.y, c.x, c.y);
            weights[0] = area(px, py, b.x, b.y, c.x, c.y) / whole;
            weights[1] = area(a.x, a.y, px, py, c.x, c.y) / whole;
            weights[2] = area(a.x, a.y, b.x, b.y, px, py) / whole;
            std::array<double, 3> normal{0, 0, 0};
            for (int k = 0; k < 3; ++k)
            {
                normal[0] += weights[k] * normals[ids[k]].x;
                normal[1] += weights[k] * normals[ids[k]].y;
                normal[2] += weights[k] * normals[ids[k]].z;
            }
            SCOPED_TRACE("pixel " + std::to_string(x) + ", " + std::to_string(y));
            ExpectColour(picture.pixels[std::size_t(y * camera.width + x)],
                         Shade(normal, {ray.direction.x, ray.direction.y, ray.direction.z}), 2e-3);
            ++checked;
        }
    EXPECT_GT(checked, 40);
}

// Each kind's kernels read the buffers of its own class: an aggregate traced
// or queried as another hierarchy kind is refused, not read as that class.
// Every aggregate holds the triangle records, so any can be traced as Naive.
TEST(TraceKinds, AnAggregateTracedAsAnotherKindIsRefused)
{
    Context* context = &LumivexTest::TheContext();
    const std::vector<TriangleRecord> triangles = {kFaceOnTriangle};
    TestSupport::CapturedStdout quiet;
    Scene scene(context, 3);
    Node node(&scene, 3, 0);
    node.SetData(&triangles.front().positions[0].x, 3);
    scene.CreateInstance(node.GetIndex());
    std::unique_ptr<Aggregate> naive(CreateAggregate(Lumivex::Aggregate::Naive, context, &scene, ""));
    std::unique_ptr<Aggregate> bounding(
        CreateAggregate(Lumivex::Aggregate::Bounding, context, &scene, "Bounding.conf"));
    quiet.End();
    RayGenerator rays(context);
    rays.SetCamera(kFaceOn.eye, kFaceOn.target, {0, 1, 0, 0}, 1.0f, 60.0f, 4, 4, 0.0f, 1000.0f);
    rays.Generate();
    RenderTarget target(context, 4, 4);
    Renderer renderer(context);
    RayQuery query(context);
    const RayRecord ray{{0, 0, 2, 0}, {0, 0, -1, 1000}, {}, {}};
    QueryHitRecord hit{};

    for (const Kind& kind : TestSupport::HierarchyKinds())
    {
        EXPECT_THROW(renderer.Render(kind.type, &scene, naive.get(), &rays, &target), std::logic_error) << kind.name;
        EXPECT_THROW(query.Trace(kind.type, naive.get(), &ray, &hit, 1, false), std::logic_error) << kind.name;
    }
    try
    {
        renderer.Render(Lumivex::Aggregate::MultiLevel, &scene, bounding.get(), &rays, &target);
        ADD_FAILURE() << "a Bounding aggregate was traced as MultiLevel";
    }
    catch (const std::logic_error& error)
    {
        EXPECT_STREQ(error.what(), "Renderer::Render: the aggregate is not a MultiLevel aggregate and cannot be traced "
                                   "as one");
    }
    EXPECT_NO_THROW(renderer.Render(Lumivex::Aggregate::Naive, &scene, bounding.get(), &rays, &target));
    query.Trace(Lumivex::Aggregate::Naive, bounding.get(), &ray, &hit, 1, false);
    EXPECT_EQ(hit.triangle, 0);
}
