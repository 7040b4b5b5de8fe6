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

    // Throws std::runtime_error with the decoder's reason when the file cannot be read.
    Rgba8Image LoadRgba8(const std::string& path);

    // Writes width * height float RGBA pixels as an RGB PNG (clamped to [0, 1], alpha dropped).
    // Throws std::runtime_error when the file cannot be written.
    void WritePng(const std::string& path, const float* rgba, int width, int height);
}
