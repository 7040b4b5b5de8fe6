// The wavefront loop on tracers whose answers are known in closed form: an
// endless grey floor seen from above under a sky of one colour, where every
// path's light is a sum of a few terms whatever random numbers it draws.

#include "PathTracer.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using namespace PathTracer;

    // The plane y = 0 (triangle 0 of the scene) for rays coming down onto it,
    // nothing else; shadow rays are all blocked or all free. Records the size
    // of every batch.
    struct FloorTracer
    {
        bool sunBlocked = false;
        std::vector<int> intersectBatches, occludedBatches;

        void Intersect(const Lumivex::Ray* rays, Lumivex::Hit* hits, int count)
        {
            intersectBatches.push_back(count);
            for (int i = 0; i < count; ++i)
            {
                const float height = rays[i].origin[1], down = rays[i].direction[1];
                hits[i] = height > 0.0f && down < 0.0f ? Lumivex::Hit{-height / down, 0, 0, 0, 0, -1}
                                                       : Lumivex::Hit{1e30f, 0, 0, -1, -1, -1};
            }
        }
        void Occluded(const Lumivex::Ray*, bool* occluded, int count)
        {
            occludedBatches.push_back(count);
            for (int i = 0; i < count; ++i)
                occluded[i] = sunBlocked;
        }
    };

    const std::vector<Triangle> kFloor = {{Vec3{-1e3f, 0, -1e3f}, Vec3{1e3f, 0, -1e3f}, Vec3{0, 0, 1e3f}}};

    // A 4 x 4 view straight down from height 1; the sun overhead sends
    // irradiance pi * (1, 2, 3), the sky radiance 0.2 from every direction.
    Camera LookingDown()
    {
        Camera camera;
        camera.eye = {0, 1, 0};
        camera.target = {0, 0, 0};
        camera.up = {0, 0, 1};
        camera.width = camera.height = 4;
        return camera;
    }

    Settings FloorSettings(int bounces)
    {
        Settings settings;
        settings.bounces = bounces;
        settings.albedo = {0.5f, 0.5f, 0.5f};
        settings.lighting.sunDirection = {0, 1, 0};
        settings.lighting.sunIrradiance = Vec3{1, 2, 3} * kPi;
        settings.lighting.skyZenith = settings.lighting.skyHorizon = {0.2f, 0.2f, 0.2f};
        return settings;
    }

    void ExpectEveryPixel(const Image& image, Vec3 expected)
    {
        ASSERT_EQ(image.pixels.size(), std::size_t(image.width * image.height));
        for (const Vec3& pixel : image.pixels)
        {
            EXPECT_NEAR(pixel.x, expected.x, 1e-5f);
            EXPECT_NEAR(pixel.y, expected.y, 1e-5f);
            EXPECT_NEAR(pixel.z, expected.z, 1e-5f);
        }
    }

    struct FloorCase
    {
        const char* name;
        int bounces;
        bool sunBlocked;
        Vec3 expected;
    };

    // Direct light: albedo / pi * irradiance; one bounce more adds the sky
    // reflected once (albedo * sky), as every ray leaving the floor goes up.
    const FloorCase kFloorCases[] = {
        {"one bounce sees the sun on the floor", 1, false, {0.5f, 1.0f, 1.5f}},
        {"two bounces add the sky reflected once", 2, false, {0.6f, 1.1f, 1.6f}},
        {"a third bounce adds nothing once every path has left for the sky", 3, false, {0.6f, 1.1f, 1.6f}},
        {"a blocked sun leaves the sky alone", 2, true, {0.1f, 0.1f, 0.1f}},
        {"a blocked sun and one bounce leave the floor black", 1, true, {0, 0, 0}},
    };

    TEST(Render, FloorUnderSunAndSkyHasItsRadiance)
    {
        for (const FloorCase& c : kFloorCases)
        {
            SCOPED_TRACE(c.name);
            FloorTracer tracer;
            tracer.sunBlocked = c.sunBlocked;
            ExpectEveryPixel(Render(tracer, Surfaces(kFloor), LookingDown(), FloorSettings(c.bounces)), c.expected);
        }
    }

    TEST(Render, EachBounceIsOneIntersectAndOneOccludedBatchOfTheLivePaths)
    {
        FloorTracer tracer;
        Settings settings = FloorSettings(3);
        settings.samples = 2;
        Render(tracer, Surfaces(kFloor), LookingDown(), settings);
        // Per sample: 16 camera rays hit the floor, each sends a shadow ray and
        // goes on upwards; the 16 rays up all miss, so no third batch.
        EXPECT_EQ(tracer.intersectBatches, (std::vector<int>{16, 16, 16, 16}));
        EXPECT_EQ(tracer.occludedBatches, (std::vector<int>{16, 0, 16, 0}));
    }

    TEST(Render, SamplesAverageAndReportProgressAfterEachRound)
    {
        FloorTracer tracer;
        Settings settings = FloorSettings(2);
        settings.samples = 3;
        std::vector<int> reported;
        const Image image =
            Render(tracer, Surfaces(kFloor), LookingDown(), settings, [&](int done) { reported.push_back(done); });
        EXPECT_EQ(reported, (std::vector<int>{1, 2, 3}));
        ExpectEveryPixel(image, {0.6f, 1.1f, 1.6f});
    }

    // Rays that hit nothing bring the sky's colour along their direction.
    struct NothingTracer
    {
        void Intersect(const Lumivex::Ray*, Lumivex::Hit* hits, int count)
        {
            for (int i = 0; i < count; ++i)
                hits[i] = {1e30f, 0, 0, -1, -1, -1};
        }
        void Occluded(const Lumivex::Ray*, bool*, int count) { ASSERT_EQ(count, 0); }
    };

    TEST(Render, EmptySceneShowsTheZenithAboveAndTheGroundBelow)
    {
        Settings settings;
        settings.lighting.skyZenith = {0.1f, 0.2f, 0.9f};
        settings.lighting.skyHorizon = {0.9f, 0.9f, 0.9f};
        settings.lighting.ground = {0.3f, 0.2f, 0.1f};
        Camera camera;
        camera.width = 8, camera.height = 6, camera.verticalFov = 0.2f; // every ray within a tenth of a degree of the axis
        camera.up = {0, 0, 1};
        NothingTracer tracer;
        camera.target = {0, 1, 0};
        ExpectEveryPixel(Render(tracer, Surfaces(kFloor), camera, settings), {0.1f, 0.2f, 0.9f});
        camera.target = {0, -1, 0};
        ExpectEveryPixel(Render(tracer, Surfaces(kFloor), camera, settings), {0.3f, 0.2f, 0.1f});
    }

    TEST(CameraRays, RowZeroIsTheTopAndColumnZeroTheLeft)
    {
        Camera camera;
        camera.eye = {0, 0, 0};
        camera.target = {0, 0, -1}; // looking down -z: right is +x, up is +y
        camera.width = 4, camera.height = 2;
        const CameraRays rays(camera);
        const Lumivex::Ray topLeft = rays.Through(0, 0, 0.5f, 0.5f), bottomRight = rays.Through(3, 1, 0.5f, 0.5f);
        EXPECT_LT(topLeft.direction[0], 0.0f);
        EXPECT_GT(topLeft.direction[1], 0.0f);
        EXPECT_GT(bottomRight.direction[0], 0.0f);
        EXPECT_LT(bottomRight.direction[1], 0.0f);
        const float length = Length({topLeft.direction[0], topLeft.direction[1], topLeft.direction[2]});
        EXPECT_NEAR(length, 1.0f, 1e-6f);
    }

    TEST(TileOrder, VisitsEveryPixelOnceTileByTile)
    {
        struct Size
        {
            int width, height;
        };
        for (const Size size : {Size{4, 4}, Size{9, 5}, Size{3, 7}, Size{1, 1}})
        {
            SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
            const std::vector<int> order = TileOrder(size.width, size.height);
            std::vector<int> seen(std::size_t(size.width * size.height), 0);
            for (int pixel : order)
                ++seen.at(std::size_t(pixel));
            EXPECT_EQ(seen, std::vector<int>(seen.size(), 1));
        }
        // The first tile of a 9-wide image: its four rows of four, then the next tile
        const std::vector<int> order = TileOrder(9, 5);
        EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 17),
                  (std::vector<int>{0, 1, 2, 3, 9, 10, 11, 12, 18, 19, 20, 21, 27, 28, 29, 30, 4}));
    }
}
