#pragma once

// Reduced texture levels. Each level halves the previous one with a 2 x 2
// box filter. For images with alpha the reduced levels would otherwise lose
// coverage under an alpha test (thin leaves and fences fade out with
// distance), so their alpha is rescaled until the fraction of samples that
// pass the test matches the full-size image.
//
// All pixels here are RGBA8, rows one after another.

#include <cstddef>
#include <cstdint>

namespace Loaders
{
    // Alpha-test reference that coverage is measured against.
    constexpr float kAlphaTestReference = 0.9375f;

    // Number of levels kept for a texture: the smaller of floor(log2 width) and
    // floor(log2 height). The 1 x 1 level of a square texture is not built, and
    // a side of 1 gives 0 (no reduced level).
    std::size_t MipLevelCount(std::size_t width, std::size_t height);

    // Writes the level below `source` into `target`, which holds
    // max(1, width / 2) x max(1, height / 2) pixels. Every byte is the integer
    // average of its 2 x 2 source block (sum of four, shifted right by 2).
    void BoxFilterLevel(const std::uint8_t* source, std::size_t width, std::size_t height, std::uint8_t* target);

    // Fraction of 2 x 2 pixel blocks whose alpha, scaled by `alphaScale` and
    // bilinearly sampled once near the block's first pixel, exceeds
    // `reference`, divided by 64 * width * height. Only comparable with other
    // results of this function.
    float AlphaCoverage(std::size_t width, std::size_t height, const std::uint8_t* pixels, float reference,
                        float alphaScale);

    // Outcome of the bisection for the alpha scale that reproduces a coverage.
    struct CoverageScaleSearch
    {
        float low = 0.0f;           // last scale whose coverage was too small (or 0)
        float scale = 1.0f;         // where the bisection stopped
        float high = 4.0f;          // last scale whose coverage was too large (or 4)
        bool unchanged = true;      // the search ended at exactly 1: keep the pixels
        float errorLow = 0.0f;      // |desired - coverage| at low, scale and high;
        float errorScale = 0.0f;    // only set when !unchanged
        float errorHigh = 0.0f;
        float chosen = 1.0f;        // the scale to apply
    };

    // Bisects the alpha scale in [0, 4] from 1, at most 10 times, and picks
    // low, high or the last scale by the smallest coverage error.
    CoverageScaleSearch SearchCoverageScale(std::size_t width, std::size_t height, const std::uint8_t* pixels,
                                            float reference, float desiredCoverage);

    // Multiplies every alpha by `scale`, truncating toward zero and clamping to 255.
    void MultiplyAlpha(std::size_t width, std::size_t height, std::uint8_t* pixels, float scale);
}
