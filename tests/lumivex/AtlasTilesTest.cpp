// The tiled copy of the atlas that the two-level trace reads texels from:
// every texel the trace's own read gives equals what the atlas image gives,
// as the device reads images, for every texel of the atlas and after the
// copy has grown in both directions.

#include "LumivexTestEnvironment.h"

#include "Lumivex/Context/KernelProgram.h"
#include "Lumivex/Textures/AtlasImage.h"
#include "Lumivex/Textures/TexturePacker.h"
#include "../support/CapturedStdout.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using LumivexCore::AtlasImage;
using LumivexCore::TexturePacker;

namespace
{
    // Counts the texels where the two reads differ in any bit.
    const char* const kCompareKernel = R"(
__constant sampler_t nearest = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_NEAREST;
__kernel void CompareTexels(__read_only image2d_t atlas, __global const float4* tiles, __global int* differing)
{
    const int x = get_global_id(0), y = get_global_id(1);
    const float4 image = read_imagef(atlas, nearest, (int2)(x, y));
    const float4 copy = TexelFromTiles(tiles, x, y);
    if (any(as_int4(image.xyz) != as_int4(copy.xyz)))
        atomic_inc(differing);
}
)";
}

TEST(AtlasTiles, TheTraceReadsWhatTheAtlasHolds)
{
    LumivexCore::Context& context = LumivexTest::TheContext();
    const int width = 100, height = 120;
    TestSupport::CapturedStdout quiet;
    AtlasImage atlas(&context, width, height);
    TexturePacker packer(&context, width, height, 8, &atlas);
    // Textures of random bytes (every value of a channel occurs): the first
    // within one 32 x 32 super-tile, the next ones grow the copy to the right
    // and downwards past it.
    std::mt19937 random(5);
    for (const auto& [w, h] : {std::pair{20, 30}, std::pair{50, 12}, std::pair{17, 40}, std::pair{30, 29}})
    {
        std::vector<unsigned char> pixels(size_t(w) * size_t(h) * 4);
        for (unsigned char& byte : pixels)
            byte = (unsigned char)(random() & 0xff);
        ASSERT_GE(packer.LoadTexture(w, h, pixels.data(), -1), 0);
    }
    quiet.End();
    const LumivexCore::TexelTilesHeader header = packer.GetTiles().Header();
    EXPECT_GT(header.width, 64);
    EXPECT_GT(header.height, 64);
    EXPECT_LT(header.height, height) << "some texels lie outside the copy";

    // TexelFromTiles as the trace kernels have it, beside them
    const std::string source = LumivexCore::KernelSourceWithParts("Lumivex/Renderer.cl") + kCompareKernel;
    cl::Program program(context.GetContext(), source);
    program.build(context.GetDevices(), LumivexCore::kBuildOptions);
    cl::Kernel kernel(program, "CompareTexels");
    int differing = 0;
    cl::Buffer count(context.GetContext(), CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, sizeof(int), &differing);
    // The table's tiles start after the 8 rectangles.
    cl_buffer_region region = {8 * sizeof(LumivexCore::float4),
                               packer.GetRectangleBuffer().getInfo<CL_MEM_SIZE>() - 8 * sizeof(LumivexCore::float4)};
    cl::Buffer tiles = packer.GetRectangleBuffer().createSubBuffer(CL_MEM_READ_ONLY, CL_BUFFER_CREATE_TYPE_REGION, &region);
    kernel.setArg(0, atlas.GetImage());
    kernel.setArg(1, tiles);
    kernel.setArg(2, count);
    context.GetQueue().enqueueNDRangeKernel(kernel, cl::NullRange, cl::NDRange(width, height));
    context.GetQueue().enqueueReadBuffer(count, CL_TRUE, 0, sizeof(int), &differing);
    EXPECT_EQ(differing, 0);
}
