// Mip level counts, the truncating box filter and the alpha-coverage search.

#include "Loaders/Mipmaps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
    using Loaders::kAlphaTestReference;

    std::vector<std::uint8_t> Image(std::size_t width, std::size_t height, std::uint8_t alpha)
    {
        std::vector<std::uint8_t> pixels(width * height * 4, 0);
        for (std::size_t i = 0; i < width * height; ++i)
            pixels[i * 4 + 3] = alpha;
        return pixels;
    }

    void SetAlpha(std::vector<std::uint8_t>& pixels, std::size_t width, std::size_t x, std::size_t y,
                  std::uint8_t alpha)
    {
        pixels[(y * width + x) * 4 + 3] = alpha;
    }

    struct LevelCountCase
    {
        std::size_t width, height, levels;
    };

    void PrintTo(const LevelCountCase& c, std::ostream* os) { *os << c.width << " x " << c.height; }

    class MipLevelCountTest : public testing::TestWithParam<LevelCountCase>
    {
    };

    TEST_P(MipLevelCountTest, IsTheSmallerFloorLog2)
    {
        const LevelCountCase& c = GetParam();
        EXPECT_EQ(Loaders::MipLevelCount(c.width, c.height), c.levels);
    }

    INSTANTIATE_TEST_SUITE_P(Sizes, MipLevelCountTest,
                             testing::Values(LevelCountCase{4, 4, 2},     // 4 x 4 and 2 x 2; no 1 x 1
                                             LevelCountCase{8, 2, 1},     // short side of 2: no reduced level
                                             LevelCountCase{1, 64, 0},    // a side of 1
                                             LevelCountCase{1, 1, 0},
                                             LevelCountCase{5, 7, 2},     // not powers of two round down
                                             LevelCountCase{256, 512, 8}));

    TEST(BoxFilterLevel, AveragesEachBlockWithTruncation)
    {
        // 2 x 2 -> 1 x 1: bytes 0, 10, 0, 10 average to 5 (20 >> 2), 3, 0, 0, 0 to 0.
        const std::vector<std::uint8_t> source = {0, 3, 255, 1,   10, 0, 255, 2,
                                                  0, 0, 255, 3,   10, 0, 254, 4};
        std::uint8_t target[4] = {};
        Loaders::BoxFilterLevel(source.data(), 2, 2, target);
        EXPECT_EQ(target[0], 5);
        EXPECT_EQ(target[1], 0);
        EXPECT_EQ(target[2], 254);  // 1019 >> 2
        EXPECT_EQ(target[3], 2);    // 10 >> 2
    }

    TEST(BoxFilterLevel, OddSidesDropTheLastRowAndColumn)
    {
        // 3 x 3 -> 1 x 1 from the top-left block only.
        std::vector<std::uint8_t> source(3 * 3 * 4, 200);
        for (int c = 0; c < 4; ++c)
        {
            source[(0 * 3 + 0) * 4 + c] = 4;
            source[(0 * 3 + 1) * 4 + c] = 8;
            source[(1 * 3 + 0) * 4 + c] = 12;
            source[(1 * 3 + 1) * 4 + c] = 16;
        }
        std::uint8_t target[4] = {};
        Loaders::BoxFilterLevel(source.data(), 3, 3, target);
        EXPECT_EQ(target[0], 10);
        EXPECT_EQ(target[3], 10);
    }

    TEST(AlphaCoverage, EightByEightWithOnePassingBlockIsOneIn4096)
    {
        // An opaque 2 x 2 patch in a transparent image: only the block at the
        // patch's corner samples above the reference (its neighbours sample at
        // exactly 0.9375, which does not pass).
        std::vector<std::uint8_t> pixels = Image(8, 8, 0);
        for (std::size_t y = 2; y < 4; ++y)
            for (std::size_t x = 2; x < 4; ++x)
                SetAlpha(pixels, 8, x, y, 255);
        EXPECT_FLOAT_EQ(Loaders::AlphaCoverage(8, 8, pixels.data(), kAlphaTestReference, 1.0f), 1.0f / 4096.0f);
    }

    TEST(AlphaCoverage, CountsEveryBlockOfAnOpaqueImageAndGrowsWithTheScale)
    {
        const std::vector<std::uint8_t> opaque = Image(4, 4, 255);
        EXPECT_FLOAT_EQ(Loaders::AlphaCoverage(4, 4, opaque.data(), kAlphaTestReference, 1.0f), 9.0f / 1024.0f);

        // Alpha 128 is about 0.5: it passes once scaled by 2, not at 1.
        const std::vector<std::uint8_t> half = Image(4, 4, 128);
        EXPECT_EQ(Loaders::AlphaCoverage(4, 4, half.data(), kAlphaTestReference, 1.0f), 0.0f);
        EXPECT_FLOAT_EQ(Loaders::AlphaCoverage(4, 4, half.data(), kAlphaTestReference, 2.0f), 9.0f / 1024.0f);
    }

    TEST(SearchCoverageScale, KeepsThePixelsWhenTheCoverageAlreadyMatches)
    {
        const std::vector<std::uint8_t> pixels = Image(4, 4, 255);
        const float desired = Loaders::AlphaCoverage(4, 4, pixels.data(), kAlphaTestReference, 1.0f);
        const Loaders::CoverageScaleSearch search =
            Loaders::SearchCoverageScale(4, 4, pixels.data(), kAlphaTestReference, desired);
        EXPECT_TRUE(search.unchanged);
        EXPECT_EQ(search.chosen, 1.0f);
    }

    TEST(SearchCoverageScale, RaisesFadedAlphaBackToTheTargetCoverage)
    {
        // A level whose alpha faded to 128 passes again from a scale of about 1.9;
        // the first bisection step (1 -> (1 + 4) / 2) lands there and stops.
        std::vector<std::uint8_t> pixels = Image(4, 4, 128);
        const float desired = 9.0f / 1024.0f;
        const Loaders::CoverageScaleSearch search =
            Loaders::SearchCoverageScale(4, 4, pixels.data(), kAlphaTestReference, desired);
        ASSERT_FALSE(search.unchanged);
        EXPECT_EQ(search.scale, 2.5f);
        EXPECT_EQ(search.chosen, 2.5f);
        Loaders::MultiplyAlpha(4, 4, pixels.data(), search.chosen);
        EXPECT_FLOAT_EQ(Loaders::AlphaCoverage(4, 4, pixels.data(), kAlphaTestReference, 1.0f), desired);
    }

    TEST(SearchCoverageScale, OpaqueLevelsStayOpaque)
    {
        // The coverage of a smaller level is lower (fewer blocks per pixel), so the
        // search climbs towards 4; an opaque level must still end at alpha 255.
        std::vector<std::uint8_t> level = Image(4, 4, 255);
        const std::vector<std::uint8_t> full = Image(8, 8, 255);
        const float target = Loaders::AlphaCoverage(8, 8, full.data(), kAlphaTestReference, 1.0f);
        const Loaders::CoverageScaleSearch search =
            Loaders::SearchCoverageScale(4, 4, level.data(), kAlphaTestReference, target);
        ASSERT_FALSE(search.unchanged);
        EXPECT_GT(search.chosen, 1.0f);
        Loaders::MultiplyAlpha(4, 4, level.data(), search.chosen);
        for (std::size_t i = 0; i < 16; ++i)
            EXPECT_EQ(level[i * 4 + 3], 255);
    }

    TEST(MultiplyAlpha, TruncatesAndClampsAlphaOnly)
    {
        std::vector<std::uint8_t> pixels = {9, 9, 9, 100,   9, 9, 9, 200,   9, 9, 9, 3};
        Loaders::MultiplyAlpha(3, 1, pixels.data(), 1.5f);
        EXPECT_EQ(pixels, (std::vector<std::uint8_t>{9, 9, 9, 150,   9, 9, 9, 255,   9, 9, 9, 4}));
    }
}
