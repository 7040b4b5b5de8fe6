#include "Lumivex/Render/RenderTarget.h"

#include "Lumivex/Context/KernelProgram.h"

namespace LumivexCore
{
    namespace
    {
        KernelProgram* gClearProgram = nullptr; // built once, kept for the process
        enum ClearKernels { kClearColor };
    }

    RenderTarget::RenderTarget(Context* context, uint64_t width, uint64_t height) : mContext(context)
    {
        Allocate(width, height);
        if (gClearProgram == nullptr)
        {
            gClearProgram = new KernelProgram(LoadProgram(*mContext, "Lumivex/Texture.cl", {"ClearColor"}));
            Context::NoteProcessProgram();
        }
    }

    bool RenderTarget::ProgramBuilt() { return gClearProgram != nullptr; }

    void RenderTarget::Allocate(uint64_t width, uint64_t height)
    {
        // The new storage is made before the old is let go, so a failure (the
        // device out of memory, a size OpenCL refuses) leaves the target as it
        // was and still usable.
        cl::Buffer buffer(mContext->GetContext(), CL_MEM_READ_WRITE, size_t(width * height) * sizeof(float4));
        std::vector<float4> pixels(size_t(width * height), float4{0, 0, 0, 0});
        mPixelBuffer = std::move(buffer);
        mPixels = std::move(pixels);
        mWidth = width;
        mHeight = height;
    }

    void RenderTarget::Clear(float r, float g, float b, float a)
    {
        cl::Kernel& kernel = gClearProgram->kernels[kClearColor];
        const float4 colour = {r, g, b, a};
        const cl_int count = cl_int(mWidth * mHeight);
        kernel.setArg(0, mPixelBuffer);
        kernel.setArg(1, colour);
        kernel.setArg(2, count);
        mContext->GetQueue().enqueueNDRangeKernel(kernel, cl::NullRange, cl::NDRange(size_t(count)), cl::NullRange);
    }

    void RenderTarget::Resize(uint64_t width, uint64_t height) { Allocate(width, height); }

    float4* RenderTarget::GetData()
    {
        cl::Event done;
        mContext->GetQueue().enqueueReadBuffer(mPixelBuffer, CL_TRUE, 0, mPixels.size() * sizeof(float4),
                                               mPixels.data(), nullptr, &done);
        done.wait();
        return mPixels.data();
    }
}
