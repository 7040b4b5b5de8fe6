/*
 * Runs the brute-force trace: checks the ray and target sizes, binds the buffers and counts by
 * argument index and enqueues the kernel without waiting, so the pixels are complete only once the
 * queue has run it.
 */
#include "Lumivex/Aggregates/Aggregate.h"
#include "Lumivex/Lumivex.h"
#include "Lumivex/Rays/RayGenerator.h"
#include "Lumivex/Render/RenderTarget.h"
#include "Lumivex/Render/Renderer.h"
#include "Lumivex/Trace/TraceLimits.h"

namespace LumivexCore
{
    void Renderer::RenderNaive(Scene* /*scene*/, Aggregate* aggregate, RayGenerator* rays, RenderTarget* target)
    {
        CheckRaysCoverTarget(rays, target);
        const cl_int raysCount = cl_int(target->GetWidth() * target->GetHeight());
        const cl_int trisCount = cl_int(aggregate->GetTriangleCount());

        cl::Kernel& kernel = TraceKernel(Lumivex::Aggregate::Naive);
        kernel.setArg(0, aggregate->GetNaiveTriangleTestBuffer(mContext->GetQueue()));
        kernel.setArg(1, rays->GetRayBuffer());
        kernel.setArg(2, target->GetPixelBuffer());
        kernel.setArg(3, trisCount);
        kernel.setArg(4, raysCount);
        // The range counts work-items, not rays: each takes RaysPerWorkItem() rays, so the kernel
        // gets raysCount separately.
        mContext->GetQueue().enqueueNDRangeKernel(kernel, cl::NullRange, cl::NDRange(TilesCovering(size_t(raysCount), RaysPerWorkItem())),
                                                  cl::NullRange);
    }
}
