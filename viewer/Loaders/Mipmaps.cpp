/*
 * Halves RGBA8 images with a box filter and finds the alpha scale that restores a wanted
 * alpha-test coverage. AlphaCoverage is the measure, SearchCoverageScale bisects over it without
 * changing pixels, and MultiplyAlpha applies a scale in place. The functions keep no state and
 * work on buffers the caller provides.
 */
#include "Loaders/Mipmaps.h"

#include <algorithm>
#include <cmath>

namespace Loaders
{
    namespace
    {
        std::size_t FloorLog2(std::size_t value)
        {
            // Both 0 and 1 give 0. A value of 5 goes to 2 and then 1, which gives 2.
            std::size_t halvings = 0;
            while (value > 1)
            {
                value /= 2;
                ++halvings;
            }
            return halvings;
        }

        constexpr float kScaleRangeLow = 0.0f;
        constexpr float kScaleRangeHigh = 4.0f;
        constexpr float kScaleStart = 1.0f;
        constexpr int kMaxHalvings = 10;
    }

    std::size_t MipLevelCount(std::size_t width, std::size_t height)
    {
        // For 256 x 64 this is min(8, 6) = 6, and the sixth level is 4 x 1. Stopping at the
        // smaller logarithm means no side is halved below 1.
        return std::min(FloorLog2(width), FloorLog2(height));
    }

    void BoxFilterLevel(const std::uint8_t* source, std::size_t width, std::size_t height, std::uint8_t* target)
    {
        // An odd side loses its last row or column: a width of 5 gives 2 target pixels, which read
        // columns 0 to 3.
        const std::size_t targetWidth = std::max<std::size_t>(1, width / 2);
        const std::size_t targetHeight = std::max<std::size_t>(1, height / 2);
        for (std::size_t y = 0; y < targetHeight; ++y)
        {
            // A side of 1 has no second row or column; reuse the first rather than read past it.
            const std::size_t y0 = 2 * y, y1 = std::min(2 * y + 1, height - 1);
            for (std::size_t x = 0; x < targetWidth; ++x)
            {
                const std::size_t x0 = 2 * x, x1 = std::min(2 * x + 1, width - 1);
                const std::uint8_t* p00 = source + (y0 * width + x0) * 4;
                const std::uint8_t* p10 = source + (y0 * width + x1) * 4;
                const std::uint8_t* p01 = source + (y1 * width + x0) * 4;
                const std::uint8_t* p11 = source + (y1 * width + x1) * 4;
                std::uint8_t* out = target + (y * targetWidth + x) * 4;
                // The sum is formed as int, so four bytes of 255 reach 1020 without wrapping.
                // Values 255, 255, 0 and 1 sum to 511 and give 127.
                for (int c = 0; c < 4; ++c)
                    out[c] = static_cast<std::uint8_t>((p00[c] + p10[c] + p01[c] + p11[c]) >> 2);
            }
        }
    }

    float AlphaCoverage(std::size_t width, std::size_t height, const std::uint8_t* pixels, float reference,
                        float alphaScale)
    {
        // Sub-position of the single bilinear sample inside each 2 x 2 block.
        const float u = 0.0625f, t = 0.0625f;
        auto alpha = [&](std::size_t x, std::size_t y) {
            return pixels[(y * width + x) * 4 + 3] * alphaScale / 255.0f;
        };

        std::size_t count = 0;
        // Writing y + 1 < height avoids the unsigned wrap of height - 1 at 0. An image with a side
        // of 1 has no blocks, so its count is 0 at any scale.
        for (std::size_t y = 0; y + 1 < height; ++y)
        {
            for (std::size_t x = 0; x + 1 < width; ++x)
            {
                const float a00 = alpha(x, y), a10 = alpha(x + 1, y);
                const float a01 = alpha(x, y + 1), a11 = alpha(x + 1, y + 1);
                // The weights are about 0.879, 0.059, 0.059 and 0.004, so the first pixel
                // dominates. If it alone is opaque, the sample is 0.879 and fails a reference of
                // 0.9375 until the scale exceeds about 1.067.
                const float v = a00 * (1 - u) * (1 - t) + a10 * u * (1 - t) + a01 * (1 - u) * t + a11 * u * t;
                if (v > reference)
                    ++count;
            }
        }
        return static_cast<float>(count) / (64.0f * static_cast<float>(width) * static_cast<float>(height));
    }

    CoverageScaleSearch SearchCoverageScale(std::size_t width, std::size_t height, const std::uint8_t* pixels,
                                            float reference, float desiredCoverage)
    {
        auto coverage = [&](float scale) { return AlphaCoverage(width, height, pixels, reference, scale); };

        // Bisection: coverage grows with the scale.
        CoverageScaleSearch search;
        search.low = kScaleRangeLow;
        search.high = kScaleRangeHigh;
        search.scale = kScaleStart;
        // If 1 covers too little, the range becomes [1, 4] and 2.5 is tried next; if that covers
        // too much, 1.75 follows. Ten steps leave a range at most 3 / 512 wide, about 0.006.
        for (int i = 0; i < kMaxHalvings; ++i)
        {
            const float current = coverage(search.scale);
            if (current < desiredCoverage)
                search.low = search.scale;
            else if (current > desiredCoverage)
                search.high = search.scale;
            else
                break;
            search.scale = (search.low + search.high) / 2.0f;
        }

        // The exact comparison works because later midpoints lie strictly below or strictly above
        // 1, so the scale is 1 only when the first probe matched.
        search.unchanged = search.scale == 1.0f;
        search.chosen = search.scale;
        if (search.unchanged)
            return search;

        // The bisection may stop next to the best scale; keep whichever end is closest.
        search.errorLow = std::fabs(desiredCoverage - coverage(search.low));
        search.errorScale = std::fabs(desiredCoverage - coverage(search.scale));
        search.errorHigh = std::fabs(desiredCoverage - coverage(search.high));
        // Both tests are strict, so a tie for the smallest error keeps the last midpoint.
        if (search.errorLow < search.errorScale && search.errorLow < search.errorHigh)
            search.chosen = search.low;
        else if (search.errorHigh < search.errorScale && search.errorHigh < search.errorLow)
            search.chosen = search.high;
        return search;
    }

    void MultiplyAlpha(std::size_t width, std::size_t height, std::uint8_t* pixels, float scale)
    {
        const std::size_t pixelCount = width * height;
        for (std::size_t i = 0; i < pixelCount; ++i)
        {
            std::uint8_t& alpha = pixels[i * 4 + 3];
            // Clamping happens before the cast because the product may not fit a byte: 200 at
            // scale 1.5 is 300 and becomes 255, while 101 gives 151.5 and becomes 151.
            alpha = static_cast<std::uint8_t>(std::min(255.0f, std::trunc(alpha * scale)));
        }
    }
}
