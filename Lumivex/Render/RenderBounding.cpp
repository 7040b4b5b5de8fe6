/*
 * Traces one frame through a Bounding aggregate. It binds the aggregate's buffers along with the
 * rays and the target's pixels, launches the kernel over the image and returns once the trace has
 * finished.
 */
#include "Lumivex/Aggregates/Bounding.h"
#include "Lumivex/Rays/RayGenerator.h"
#include "Lumivex/Render/RenderTarget.h"
#include "Lumivex/Render/Renderer.h"

namespace LumivexCore
{
    void Renderer::RenderBounding(Scene* /*scene*/, Aggregate* aggregate, RayGenerator* rays, RenderTarget* target)
    {
        CheckRaysCoverTarget(rays, target);
        // An unchecked cast: the caller must pass a Bounding. Renderer::Render selects this method
        // by the kind's type value.
        Bounding* bounding = static_cast<Bounding*>(aggregate);
        const cl_int width = cl_int(target->GetWidth());
        const cl_int height = cl_int(target->GetHeight());
        const cl_int raysCount = width * height;
        const cl_int trisCount = cl_int(aggregate->GetTriangleCount());
        const cl_int2 dimensions = {{width, height}};

        cl::Kernel& kernel = Kernel(kTraceBVH);
        kernel.setArg(0, bounding->GetTriangleTransforms());
        kernel.setArg(1, rays->GetRayBuffer());
        kernel.setArg(2, target->GetPixelBuffer());
        kernel.setArg(3, bounding->GetNodeBuffer());
        kernel.setArg(4, bounding->GetIndexBuffer());
        kernel.setArg(5, trisCount);
        kernel.setArg(6, raysCount);
        kernel.setArg(7, dimensions);
        cl::Event done;
        mContext->GetQueue().enqueueNDRangeKernel(kernel, cl::NullRange, TileRange(width, height),
                                                  cl::NullRange, nullptr, &done);
        // Waiting on the launch's own event means the pixels are complete on return.
        done.wait();
    }
}
