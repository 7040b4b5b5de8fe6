/*
 * Checks the camera arithmetic on the host and the rays the device writes from it. SetCamera
 * stores the view and sizes the ray buffer, ComputeArguments derives the kernel's arguments, and
 * Generate fills the buffer, which ReadRays copies back. The expected rays are recomputed here
 * from the same arguments, so SetCamera has to come before everything else and Generate before any
 * read.
 */
#include "LumivexTestEnvironment.h"
#include "TestGeometry.h"

#include "Lumivex/Rays/RayGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using LumivexCore::float4;
using LumivexCore::PrimaryRayArguments;
using LumivexCore::RayGenerator;
using LumivexTest::Point;

namespace
{
    using DeviceRay = LumivexCore::RayRecord;

    // A tolerance of 0 demands equal values, which suits numbers that are passed through rather
    // than computed.
    void ExpectNear4(const float4& actual, const float4& expected, float tolerance, const char* what)
    {
        EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
        EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
        EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
        EXPECT_NEAR(actual.w, expected.w, tolerance) << what;
    }

    struct RayGeneratorTest : testing::Test
    {
        RayGenerator rays{&LumivexTest::TheContext()};

        // The aspect stays 4:3 whatever the size. With a vertical angle of 90°, the focal distance
        // in pixels is half the height, since tan 45° is 1.
        void LookDownNegativeZ(int width, int height)
        {
            rays.SetCamera(Point(0, 0, 0), Point(0, 0, -1), {0, 1, 0, 0}, 4.0f / 3.0f, 90.0f, width, height, 0.5f,
                           50.0f);
        }

        std::vector<DeviceRay> ReadRays()
        {
            // The read blocks, so the vector is filled on return. Its contents are meaningful only
            // after Generate has run for the current size.
            std::vector<DeviceRay> result(size_t(rays.GetWidth()) * size_t(rays.GetHeight()));
            LumivexTest::TheContext().GetQueue().enqueueReadBuffer(rays.GetRayBuffer(), CL_TRUE, 0,
                                                                   result.size() * sizeof(DeviceRay), result.data());
            return result;
        }
    };
}

// 640 x 480, 90°: focal distance 240 pixels, and the differentials are the
// change of the unit direction from the centre to its neighbours.
TEST_F(RayGeneratorTest, CameraBasisAndDifferentialsOf640x480At90Degrees)
{
    LookDownNegativeZ(640, 480);
    ExpectNear4(rays.GetOrigin(), Point(0, 0, 0), 0, "origin");
    ExpectNear4(rays.GetForward(), {0, 0, -1, 0}, 1e-7f, "forward");
    ExpectNear4(rays.GetRight(), {1, 0, 0, 0}, 1e-7f, "right");
    ExpectNear4(rays.GetUp(), {0, 1, 0, 0}, 1e-7f, "up");

    const PrimaryRayArguments a = rays.ComputeArguments();
    EXPECT_FLOAT_EQ(a.halfDim.s[0], 320);
    EXPECT_FLOAT_EQ(a.halfDim.s[1], 240);
    EXPECT_FLOAT_EQ(a.invHalfDim.s[0], 1.0f / 320);
    EXPECT_FLOAT_EQ(a.invHalfDim.s[1], 1.0f / 240);
    EXPECT_EQ(a.dim.s[0], 640);
    EXPECT_EQ(a.dim.s[1], 480);
    ExpectNear4(a.forward, {0, 0, -240, 0}, 1e-3f, "scaled forward");

    // The centre direction is (0, 0, -1), and its neighbour one pixel to the right is (1, 0, -240)
    // / length. Their difference has x = 1 / length and z = 1 - 240 / length; the y differential
    // follows in the same way.
    const float length = std::sqrt(240.0f * 240.0f + 1.0f);
    ExpectNear4(a.differentialX, {1 / length, 0, 1 - 240 / length, 0}, 1e-6f, "differential x");
    ExpectNear4(a.differentialY, {0, 1 / length, 1 - 240 / length, 0}, 1e-6f, "differential y");
    EXPECT_FLOAT_EQ(a.nearDistance, 0.5f);
    EXPECT_FLOAT_EQ(a.farDistance, 50.0f);
    EXPECT_FLOAT_EQ(a.aspect, 4.0f / 3.0f);
}

TEST_F(RayGeneratorTest, UpIsMadeOrthogonalToATiltedView)
{
    // The view direction (1, -2, -4) is not perpendicular to the given up vector, so up has to be
    // recomputed.
    rays.SetCamera(Point(1, 2, 3), Point(2, 0, -1), {0, 1, 0, 0}, 1, 60, 8, 8, 0.1f, 10);
    const float4 f = rays.GetForward(), r = rays.GetRight(), u = rays.GetUp();
    EXPECT_NEAR(LumivexCore::Dot3(f, r), 0, 1e-6f);
    EXPECT_NEAR(LumivexCore::Dot3(f, u), 0, 1e-6f);
    EXPECT_NEAR(LumivexCore::Dot3(r, u), 0, 1e-6f);
    for (const float4& v : {f, r, u})
        EXPECT_NEAR(LumivexCore::Dot3(v, v), 1, 1e-6f);
    EXPECT_GT(u.y, 0) << "up keeps the caller's side";
}

// Pixel (x, y) looks through x + 0.5 − width/2 along right and y + 0.5 −
// height/2 along up: pixel 0 is bottom left, the last one top right.
TEST_F(RayGeneratorTest, PrimaryWritesOneRayPerPixelFromTheBottomLeft)
{
    LookDownNegativeZ(64, 48);
    rays.Generate();
    const std::vector<DeviceRay> device = ReadRays();
    const PrimaryRayArguments a = rays.ComputeArguments();
    const float focal = -a.forward.z; // 24 pixels for 48 rows at 90°

    const struct
    {
        int x, y;
    } pixels[] = {{0, 0}, {63, 0}, {0, 47}, {63, 47}, {32, 24}, {10, 30}};
    for (const auto& p : pixels)
    {
        // Pixel (0, 0) gives (-31.5, -23.5, -24) before normalising: half a pixel inside the lower
        // left corner.
        float4 d = {p.x + 0.5f - 32, p.y + 0.5f - 24, -focal, 0};
        d = d * (1.0f / std::sqrt(LumivexCore::Dot3(d, d)));
        // Rays are stored row by row, 64 to a row.
        const DeviceRay& ray = device[size_t(p.y) * 64 + size_t(p.x)];
        ExpectNear4(ray.origin, {0, 0, 0, 0.5f}, 1e-6f, "origin, near in w");
        ExpectNear4(ray.direction, {d.x, d.y, d.z, 50.0f}, 1e-5f, "unit direction, far in w");
        // Every ray carries the differentials of the centre, copied unchanged, hence the tolerance
        // of 0.
        ExpectNear4(ray.dDdx, a.differentialX, 0, "differential x");
        ExpectNear4(ray.dDdy, a.differentialY, 0, "differential y");
    }
}

TEST_F(RayGeneratorTest, RayBufferIsReplacedOnlyWhenTheSizeChanges)
{
    LookDownNegativeZ(640, 480);
    const cl_mem first = rays.GetRayBuffer()();
    // A ray takes 64 bytes: origin, direction and two differentials of four floats each.
    EXPECT_EQ(rays.GetRayBuffer().getInfo<CL_MEM_SIZE>(), 640u * 480u * 64u);
    LookDownNegativeZ(640, 480);
    EXPECT_EQ(rays.GetRayBuffer()(), first);
    LookDownNegativeZ(320, 240);
    // The size is compared, not the handle, because a new buffer may receive the value of a
    // released one.
    EXPECT_EQ(rays.GetRayBuffer().getInfo<CL_MEM_SIZE>(), 320u * 240u * 64u);
}

// A zero width or height leaves no ray buffer and launches nothing.
TEST_F(RayGeneratorTest, ZeroSizeGeneratesNoRays)
{
    // Starts with a real buffer, so the first zero size has to drop it.
    LookDownNegativeZ(640, 480);
    for (const auto& size : {std::pair<int, int>{0, 480}, {640, 0}, {0, 0}})
    {
        LookDownNegativeZ(size.first, size.second);
        EXPECT_FALSE(rays.HasRays()) << size.first << " x " << size.second;
        EXPECT_NO_THROW(rays.Generate());
    }
    // A zero size is not final: the next valid camera brings the buffer back.
    LookDownNegativeZ(16, 16);
    EXPECT_TRUE(rays.HasRays());
}
