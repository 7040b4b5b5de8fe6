#pragma once

// The picture the trace kernels write: one float4 RGBA per pixel, pixel index
// y × width + x (row 0 is the bottom of the view), in a device buffer mirrored
// in host memory by GetData. Owns the clear kernel ("Lumivex/Texture.cl").

#include "Lumivex/Context/Context.h"
#include "Lumivex/Math/Float4.h"

#include <cstdint>
#include <vector>

namespace LumivexCore
{
    class RenderTarget
    {
    public:
        RenderTarget(Context* context, uint64_t width, uint64_t height);

        // Enqueues "ClearColor"; does not wait.
        void Clear(float r, float g, float b, float a);
        // Always reallocates both copies; the device contents are then undefined.
        // A failure leaves the old storage and size in place.
        void Resize(uint64_t width, uint64_t height);
        // Blocking read of the whole pixel buffer into the host copy.
        float4* GetData();

        unsigned GetWidth() const { return unsigned(mWidth); }
        unsigned GetHeight() const { return unsigned(mHeight); }
        cl::Buffer& GetPixelBuffer() { return mPixelBuffer; }

        // True once this process has built the clear program.
        static bool ProgramBuilt();

    private:
        void Allocate(uint64_t width, uint64_t height);

        Context* mContext;
        std::vector<float4> mPixels;
        cl::Buffer mPixelBuffer;
        uint64_t mWidth = 0;
        uint64_t mHeight = 0;
    };
}
