/*
 * Converts the tracer's bottom-up float image into top-down bytes in memory, then lets
 * stb_image_write encode and save it.
 */
#include "PngWriter.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

bool WritePng(const std::string& path, const float* rgba, unsigned width, unsigned height)
{
    std::vector<uint8_t> bytes(size_t(width) * height * 4);
    for (unsigned row = 0; row < height; ++row)
    {
        // PNG rows run top to bottom; the tracer's row 0 is the bottom one.
        const float* source = rgba + size_t(height - 1 - row) * width * 4;
        // Adding 0.5 makes the truncating cast round to nearest: 0.5 becomes 128, and 1.0 gives
        // 255.5, which still truncates to 255.
        uint8_t* target = bytes.data() + size_t(row) * width * 4;
        for (size_t i = 0; i < size_t(width) * 4; ++i)
            target[i] = uint8_t(std::clamp(source[i], 0.0f, 1.0f) * 255.0f + 0.5f);
    }
    return stbi_write_png(path.c_str(), int(width), int(height), 4, bytes.data(), int(width) * 4) != 0;
}
