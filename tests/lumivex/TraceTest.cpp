// Naive tracing of real kernels against a host reference of the camera.

#include "LumivexTestEnvironment.h"
#include "TestGeometry.h"

#include "Lumivex/Aggregates/Aggregate.h"
#include "Lumivex/Rays/RayGenerator.h"
#include "Lumivex/Render/RenderTarget.h"
#include "Lumivex/Render/Renderer.h"
#include "Lumivex/Scene/Node.h"
#include "Lumivex/Scene/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace LumivexCore;
using LumivexTest::MakeTriangle;
using LumivexTest::Point;

namespace
{
    constexpr int kWidth = 64;
    constexpr int kHeight = 48;

    // Host reference of the ray through pixel (x, y), as the camera defines it.
    float4 PixelDirection(const PrimaryRayArguments& a, int x, int y)
    {
        const float4 d = a.forward + a.right * (x + 0.5f - a.halfDim.s[0]) + a.up * (y + 0.5f - a.halfDim.s[1]);
        const float length = std::sqrt(Dot3(d, d));
        return {d.x / length, d.y / length, d.z / length, 0};
    }

    // Möller-Trumbore, independent of the library's unit-triangle test. Returns
    // the smallest barycentric weight (negative: outside) when the plane is
    // ahead of the ray, else -1.
    float BarycentricMargin(const float4& o, const float4& d, const TriangleRecord& t)
    {
        const float4 e1 = t.positions[1] - t.positions[0];
        const float4 e2 = t.positions[2] - t.positions[0];
        const float4 p = Cross3(d, e2);
        const float det = Dot3(e1, p);
        const float4 s = o - t.positions[0];
        const float u = Dot3(s, p) / det;
        const float4 q = Cross3(s, e1);
        const float v = Dot3(d, q) / det;
        const float distance = Dot3(e2, q) / det;
        if (distance <= 0)
            return -1;
        return std::fmin(std::fmin(u, v), 1 - u - v);
    }

    struct NaiveFixture : testing::Test
    {
        Context* context = &LumivexTest::TheContext();

        // Traces the triangles from the origin looking down −z with a 90° view.
        std::vector<float4> Trace(const std::vector<TriangleRecord>& triangles, PrimaryRayArguments* arguments)
        {
            Scene scene(context, int(triangles.size()) * 3);
            Node node(&scene, int(triangles.size()) * 3, 0);
            node.SetData(LumivexTest::Floats(triangles), int(triangles.size()) * 3);
            Aggregate aggregate(context, &scene);
            RayGenerator rays(context);
            rays.SetCamera(Point(0, 0, 0), Point(0, 0, -1), {0, 1, 0, 0}, 4.0f / 3.0f, 90.0f, kWidth, kHeight, 0.01f,
                           100.0f);
            rays.Generate();
            *arguments = rays.ComputeArguments();
            RenderTarget target(context, kWidth, kHeight);
            Renderer renderer(context);
            renderer.RenderNaive(&scene, &aggregate, &rays, &target);
            const float4* pixels = target.GetData();
            return std::vector<float4>(pixels, pixels + kWidth * kHeight);
        }
    };

    bool SameColour(const float4& a, const float4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
}

// A triangle in the lower left of the view covers exactly the pixels whose
// camera rays cross it, all in the bottom-left quarter (row 0 is the bottom).
TEST_F(NaiveFixture, OneTriangleCoversThePixelsTheCameraSays)
{
    const TriangleRecord triangle = MakeTriangle(Point(-1.5f, -1.2f, -2), Point(-0.2f, -1.0f, -2), Point(-1.0f, -0.2f, -2.5f));
    PrimaryRayArguments a;
    const std::vector<float4> pixels = Trace({triangle}, &a);
    const float4 background = pixels[kWidth * kHeight - 1]; // top right: far from the triangle

    int covered = 0, mismatches = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const float margin = BarycentricMargin(Point(0, 0, 0), PixelDirection(a, x, y), triangle);
            const bool traced = !SameColour(pixels[y * kWidth + x], background);
            if (std::fabs(margin) < 1e-3f)
                continue; // ray through an edge: either answer is right
            const bool expected = margin > 0;
            covered += traced;
            if (traced != expected)
                ++mismatches;
            if (traced)
            {
                EXPECT_LT(x, kWidth / 2) << "hit right of centre at " << x << ", " << y;
                EXPECT_LT(y, kHeight / 2) << "hit above centre at " << x << ", " << y;
            }
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(covered, 50);
}

// Hits are shaded with alpha 1 and differ from the background; the nearer of
// two overlapping triangles wins whatever their order in the scene.
TEST_F(NaiveFixture, NearestTriangleWinsInEitherOrder)
{
    const TriangleRecord nearFacing = MakeTriangle(Point(-1, -1, -2), Point(1, -1, -2), Point(0, 1, -2));
    const TriangleRecord farTilted = MakeTriangle(Point(-3, -3, -4), Point(3, -3, -6), Point(0, 3, -5));
    PrimaryRayArguments a;
    const std::vector<float4> nearFirst = Trace({nearFacing, farTilted}, &a);
    const std::vector<float4> farFirst = Trace({farTilted, nearFacing}, &a);
    const std::vector<float4> nearOnly = Trace({nearFacing}, &a);
    const int centre = (kHeight / 2) * kWidth + kWidth / 2;
    EXPECT_TRUE(SameColour(nearFirst[centre], nearOnly[centre]));
    EXPECT_TRUE(SameColour(farFirst[centre], nearOnly[centre]));
    EXPECT_EQ(nearOnly[centre].w, 1.0f);
}

TEST_F(NaiveFixture, RaysThatDoNotMatchTheTargetAreRefused)
{
    Scene scene(context, 3);
    Node node(&scene, 3, 0);
    const std::vector<TriangleRecord> one = {MakeTriangle(Point(1, 0, -1), Point(0, 1, -1), Point(0, 0, -1))};
    node.SetData(LumivexTest::Floats(one), 3);
    Aggregate aggregate(context, &scene);
    RayGenerator rays(context);
    RenderTarget target(context, 32, 32);
    Renderer renderer(context);
    EXPECT_THROW(renderer.RenderNaive(&scene, &aggregate, &rays, &target), std::logic_error) << "no rays yet";
    rays.SetCamera(Point(0, 0, 0), Point(0, 0, -1), {0, 1, 0, 0}, 1, 60, 16, 16, 0.1f, 10);
    rays.Generate();
    EXPECT_THROW(renderer.RenderNaive(&scene, &aggregate, &rays, &target), std::logic_error) << "16 x 16 rays";
    target.Resize(16, 16);
    EXPECT_NO_THROW(renderer.RenderNaive(&scene, &aggregate, &rays, &target));
}
