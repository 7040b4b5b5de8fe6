#pragma once

// Image files for the tools: RGBA8 texture loading and PNG writing of the
// float RGBA pixels the library reads back.

#include <string>
#include <vector>

namespace LumivexTools
{
    struct Rgba8Image
    {
        int width = 0;
        int height = 0;
        std::vector<unsigned char> pixels; // width * height * 4, first row first
    };

    // bottomRowFirst stores the image's last row first, so that v = 0 of the
    // usual texture coordinates addresses the bottom of the picture. Throws
    // std::runtime_error with the decoder's reason when the file cannot be read.
    Rgba8Image LoadRgba8(const std::string& path, bool bottomRowFirst);

    // Half the size in each direction (2 x 2 box filter), at least 1 x 1.
    Rgba8Image HalfSize(const Rgba8Image& image);

    // Writes width * height float RGBA pixels, row 0 at the bottom as the
    // library's render targets hold them, as an RGB PNG (clamped to [0, 1],
    // alpha dropped). Throws std::runtime_error when the file cannot be written.
    void WritePng(const std::string& path, const float* rgba, int width, int height);
}
