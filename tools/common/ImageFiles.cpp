#include "tools/common/ImageFiles.h"

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <stdexcept>

namespace LumivexTools
{
    Rgba8Image LoadRgba8(const std::string& path)
    {
        Rgba8Image image;
        int channels = 0;
        unsigned char* data = stbi_load(path.c_str(), &image.width, &image.height, &channels, 4);
        if (data == nullptr)
            throw std::runtime_error("cannot read image \"" + path + "\": " + stbi_failure_reason());
        image.pixels.assign(data, data + static_cast<std::size_t>(image.width) * image.height * 4);
        stbi_image_free(data);
        return image;
    }

    void WritePng(const std::string& path, const float* rgba, int width, int height)
    {
        // RGB only: the kernels' alpha is not coverage, and a transparent PNG would hide the picture.
        const std::size_t pixelCount = static_cast<std::size_t>(width) * height;
        std::vector<unsigned char> bytes(pixelCount * 3);
        for (std::size_t i = 0; i < pixelCount; ++i)
            for (int c = 0; c < 3; ++c)
                bytes[3 * i + c] = static_cast<unsigned char>(std::clamp(rgba[4 * i + c], 0.0f, 1.0f) * 255.0f + 0.5f);
        if (stbi_write_png(path.c_str(), width, height, 3, bytes.data(), width * 3) == 0)
            throw std::runtime_error("cannot write PNG \"" + path + "\"");
    }
}
