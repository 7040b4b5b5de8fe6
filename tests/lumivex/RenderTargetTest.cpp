/*
 * Checks that a render target's size, device buffer and host-visible pixels stay in step through
 * clearing, resizing and refused sizes. Clear writes on the device and GetData brings the pixels
 * back, so each comparison of pixels covers both. The colours are exact binary fractions and are
 * compared without a tolerance.
 */
#include "LumivexTestEnvironment.h"

#include "Lumivex/Render/RenderTarget.h"

#include <gtest/gtest.h>

using LumivexCore::float4;
using LumivexCore::RenderTarget;

namespace
{
    void ExpectEveryPixel(const float4* pixels, size_t count, float4 colour)
    {
        // Counts mismatches and reports once, rather than printing a failure for each of up to
        // 76800 pixels.
        size_t wrong = 0;
        for (size_t i = 0; i < count; ++i)
            if (pixels[i].x != colour.x || pixels[i].y != colour.y || pixels[i].z != colour.z ||
                pixels[i].w != colour.w)
                ++wrong;
        EXPECT_EQ(wrong, 0u) << "pixels differing from the clear colour";
    }
}

TEST(RenderTarget, ClearThenGetDataYieldsTheColourEverywhere)
{
    RenderTarget target(&LumivexTest::TheContext(), 64, 48);
    target.Clear(0.25f, 0.5f, 0.75f, 1.0f);
    ExpectEveryPixel(target.GetData(), 64 * 48, {0.25f, 0.5f, 0.75f, 1.0f});
}

TEST(RenderTarget, ResizeReplacesTheStorageWithTheNewSize)
{
    RenderTarget target(&LumivexTest::TheContext(), 640, 480);
    target.Resize(320, 240);
    EXPECT_EQ(target.GetWidth(), 320u);
    EXPECT_EQ(target.GetHeight(), 240u);
    // A pixel is four floats, 16 bytes.
    EXPECT_EQ(target.GetPixelBuffer().getInfo<CL_MEM_SIZE>(), 320u * 240u * 16u);
    target.Clear(1.0f, 0.0f, 0.5f, 0.0f);
    ExpectEveryPixel(target.GetData(), 320 * 240, {1.0f, 0.0f, 0.5f, 0.0f});
}

// The new storage is made before the old goes, so a refused size leaves the
// target usable with its size and pixels (GetData failed on a released buffer).
TEST(RenderTarget, FailedResizeKeepsSizeStorageAndPixels)
{
    RenderTarget target(&LumivexTest::TheContext(), 8, 4);
    target.Clear(0.25f, 0.5f, 0.75f, 1.0f);
    // 0 x 480 asks for a buffer of 0 bytes, which OpenCL rejects.
    EXPECT_THROW(target.Resize(0, 480), cl::Error);
    EXPECT_EQ(target.GetWidth(), 8u);
    EXPECT_EQ(target.GetHeight(), 4u);
    EXPECT_EQ(target.GetPixelBuffer().getInfo<CL_MEM_SIZE>(), 8u * 4u * 16u);
    ExpectEveryPixel(target.GetData(), 8 * 4, {0.25f, 0.5f, 0.75f, 1.0f});
}

TEST(RenderTarget, ZeroSizeIsRefusedByOpenCL)
{
    // EXPECT_THROW would check only the type; catching the error also shows which OpenCL call
    // refused.
    try
    {
        RenderTarget target(&LumivexTest::TheContext(), 0, 480);
        FAIL() << "a zero-size render target was created";
    }
    catch (const cl::Error& error)
    {
        EXPECT_STREQ(error.what(), "clCreateBuffer");
    }
}
