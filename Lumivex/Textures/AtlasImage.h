#pragma once

// The texture atlas: one RGBA8 device image shared by all textures of a scene,
// created opaque white so unplaced areas (and ids never loaded) read as white.

#include "Lumivex/Context/Context.h"

#include <cstdint>
#include <vector>

namespace LumivexCore
{
    class AtlasImage
    {
    public:
        // Prints "ERROR %d" with the creation status (0 on success).
        AtlasImage(Context* context, size_t width, size_t height);

        // Blocking write of tightly packed RGBA8 rows into x0 ≤ x < x1, y0 ≤ y < y1.
        // An empty region raises cl::Error (CL_INVALID_VALUE) on every platform,
        // as conforming OpenCL implementations refuse it.
        void WriteRegion(int x0, int y0, int x1, int y1, const unsigned char* pixels);

        cl::Image2D& GetImage() { return mImage; }
        size_t GetWidth() const { return mWidth; }
        size_t GetHeight() const { return mHeight; }

    private:
        Context* mContext;
        std::vector<uint8_t> mPixels;
        cl::Image2D mImage;
        size_t mWidth;
        size_t mHeight;
    };
}
