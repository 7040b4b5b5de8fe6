#pragma once

// Turns decoded 8-bit image rows into the engine's one pixel layout: four
// bytes per pixel in the order R, G, B, A.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Loaders
{
    // Converts `width` x `height` pixels of `channels` bytes each (1, 3 or 4;
    // the caller converts every other layout first) into RGBA8:
    //   1 channel:  v        -> (v, v, v, 255)
    //   3 channels: R, G, B  -> (R, G, B, 255)
    //   4 channels: copied as they are.
    // With `swapRedBlue` the source is in B, G, R(, A) order and bytes 0 and 2
    // change places, as for Targa files.
    std::vector<std::uint8_t> ConvertToRGBA8(const std::uint8_t* source, std::size_t width, std::size_t height,
                                             std::size_t channels, bool swapRedBlue);
}
