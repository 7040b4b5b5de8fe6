/*
 * Creates the atlas image on the device from a host array filled with 255, then overwrites
 * rectangles of it on request. WriteRegion changes only the device image, so the host array keeps
 * its initial white.
 */
#include "Lumivex/Textures/AtlasImage.h"

#include "Lumivex/Console/Console.h"

#include <cstdio>

namespace LumivexCore
{
    AtlasImage::AtlasImage(Context* context, size_t width, size_t height)
        : mContext(context), mPixels(width * height * 4, 255), mWidth(width), mHeight(height)
    {
        cl_int status = CL_SUCCESS;
        mImage = cl::Image2D(mContext->GetContext(), CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                             cl::ImageFormat(CL_RGBA, CL_UNORM_INT8), width, height, width * 4, mPixels.data(),
                             &status);
        ConsolePrintf("ERROR %d\n", status);
    }

    void AtlasImage::WriteRegion(int x0, int y0, int x1, int y1, const unsigned char* pixels)
    {
        if (x1 <= x0 || y1 <= y0)
            throw cl::Error(CL_INVALID_VALUE, "clEnqueueWriteImage");
        const cl::array<size_t, 3> origin = {size_t(x0), size_t(y0), 0};
        const cl::array<size_t, 3> region = {size_t(x1 - x0), size_t(y1 - y0), 1};
        // The row pitch is that of the region, not of the atlas: x from 0 to 16 is 16 texels, so
        // source rows are 64 bytes apart.
        mContext->GetQueue().enqueueWriteImage(mImage, CL_TRUE, origin, region, size_t(x1 - x0) * 4, 0, pixels);
    }
}
