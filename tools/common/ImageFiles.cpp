/*
 * Moves pictures between files and memory through stb. LoadRgba8 decodes to four bytes per pixel,
 * HalfSize derives the next smaller image from such a result, and WritePng converts float pixels
 * to bytes before encoding. File failures surface as exceptions, so a returned image is always a
 * decoded one.
 */
#include "tools/common/ImageFiles.h"

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <stdexcept>

namespace LumivexTools
{
    Rgba8Image LoadRgba8(const std::string& path, bool bottomRowFirst)
    {
        Rgba8Image image;
        int channels = 0;
        // The flip flag is global state inside stb, so it is set on every load, also to 0;
        // otherwise an earlier call's choice would carry over.
        stbi_set_flip_vertically_on_load(bottomRowFirst ? 1 : 0);
        // The final 4 makes stb expand or convert to RGBA, whatever the file holds; channels
        // receives the file's own count and is not used further.
        unsigned char* data = stbi_load(path.c_str(), &image.width, &image.height, &channels, 4);
        if (data == nullptr)
            throw std::runtime_error("cannot read image \"" + path + "\": " + stbi_failure_reason());
        image.pixels.assign(data, data + static_cast<std::size_t>(image.width) * image.height * 4);
        stbi_image_free(data);
        return image;
    }

    Rgba8Image HalfSize(const Rgba8Image& image)
    {
        Rgba8Image half;
        // Odd sizes round down: a width of 5 gives 2, whose boxes cover columns 0 to 3, so column
        // 4 does not contribute.
        half.width = std::max(1, image.width / 2);
        half.height = std::max(1, image.height / 2);
        half.pixels.resize(std::size_t(half.width) * half.height * 4);
        for (int y = 0; y < half.height; ++y)
            for (int x = 0; x < half.width; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    int sum = 0, count = 0;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx)
                        {
                            // The clamp takes effect when a side is 1 pixel long: both samples
                            // then read index 0, so count is still 4.
                            const int sx = std::min(2 * x + dx, image.width - 1);
                            const int sy = std::min(2 * y + dy, image.height - 1);
                            sum += image.pixels[(std::size_t(sy) * image.width + sx) * 4 + c];
                            ++count;
                        }
                    half.pixels[(std::size_t(y) * half.width + x) * 4 + c] = static_cast<unsigned char>(sum / count);
                }
        return half;
    }

    void WritePng(const std::string& path, const float* rgba, int width, int height)
    {
        // RGB only: the kernels' alpha is not coverage, and a transparent PNG would hide the picture.
        const std::size_t pixelCount = static_cast<std::size_t>(width) * height;
        std::vector<unsigned char> bytes(pixelCount * 3);
        for (std::size_t i = 0; i < pixelCount; ++i)
        {
            // PNG rows run top to bottom.
            const std::size_t row = i / width, column = i % width;
            // row never exceeds height - 1, so the unsigned subtraction cannot wrap. With height
            // 480, output row 0 reads source row 479.
            const float* source = rgba + ((height - 1 - row) * width + column) * 4;
            // Adding 0.5 before the cast rounds to nearest: 0.5 becomes 127.5, then 128.
            for (int c = 0; c < 3; ++c)
                bytes[3 * i + c] = static_cast<unsigned char>(std::clamp(source[c], 0.0f, 1.0f) * 255.0f + 0.5f);
        }
        if (stbi_write_png(path.c_str(), width, height, 3, bytes.data(), width * 3) == 0)
            throw std::runtime_error("cannot write PNG \"" + path + "\"");
    }
}
