/*
 * Expands tightly packed 8-bit pixels to four bytes each in one pass, choosing the source
 * positions of red and blue once before the loop. The caller keeps the source buffer; the result
 * is a new vector, empty when either side is 0.
 */
#include "Loaders/PixelConversion.h"

#include <stdexcept>
#include <string>

namespace Loaders
{
    std::vector<std::uint8_t> ConvertToRGBA8(const std::uint8_t* source, std::size_t width, std::size_t height,
                                             std::size_t channels, bool swapRedBlue)
    {
        if (channels != 1 && channels != 3 && channels != 4)
            throw std::invalid_argument("ConvertToRGBA8: " + std::to_string(channels) +
                                        " channels per pixel; only 1, 3 and 4 are converted here");

        const std::size_t pixelCount = width * height;
        const std::size_t red = swapRedBlue ? 2 : 0;
        const std::size_t blue = swapRedBlue ? 0 : 2;
        std::vector<std::uint8_t> rgba(pixelCount * 4);
        for (std::size_t i = 0; i < pixelCount; ++i)
        {
            // Rows are read without padding between them, so the source must hold width * height *
            // channels bytes.
            const std::uint8_t* in = source + i * channels;
            std::uint8_t* out = rgba.data() + i * 4;
            if (channels == 1)
            {
                out[0] = out[1] = out[2] = in[0];
                out[3] = 255;
            }
            else
            {
                // With the swap, source bytes (10, 20, 30) become (30, 20, 10, 255).
                out[0] = in[red];
                out[1] = in[1];
                out[2] = in[blue];
                out[3] = channels == 4 ? in[3] : 255;
            }
        }
        return rgba;
    }
}
