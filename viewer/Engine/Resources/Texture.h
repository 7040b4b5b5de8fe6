#pragma once

// An RGBA8 texture with its chain of reduced levels: the resource type of the
// texture manager. The texture loader fills it; the render bridge uploads
// level 0.

#include <cstdint>
#include <memory>
#include <string>

namespace Engine
{
    struct alignas(16) Texture
    {
        Texture() = default;
        ~Texture();
        Texture(const Texture&) = delete;
        Texture& operator=(const Texture&) = delete;

        uint64_t width = 0;
        uint64_t height = 0;
        uint64_t bytesPerPixel = 0;
        uint64_t channels = 0;
        uint64_t levelCount = 0;   // number of meaningful entries in `levels`
        // Level 0, width * height pixels of 4 bytes (R, G, B, A), allocated with new[].
        std::unique_ptr<uint8_t[]> pixels;
        // max(levelCount, 1) entries or null: entry 0 aliases `pixels`, entries
        // 1 .. levelCount - 1 are owned arrays allocated with new[].
        std::unique_ptr<uint8_t*[]> levels;
        bool hasAlpha = false;
        std::string name;
    };
}
