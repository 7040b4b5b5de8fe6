/*
 * Runs the KD-tree trace as a 2-D launch and returns only when the kernel has finished. The tree
 * supplies its own kernel arguments in the middle of the list, between the shared buffers and the
 * counts and dimensions.
 */
#include "Lumivex/Aggregates/AggregateKinds.h"
#include "Lumivex/Aggregates/Spatial.h"
#include "Lumivex/Lumivex.h"
#include "Lumivex/Rays/RayGenerator.h"
#include "Lumivex/Render/RenderTarget.h"
#include "Lumivex/Render/Renderer.h"

namespace LumivexCore
{
    void Renderer::RenderSpatial(Scene* /*scene*/, Aggregate* aggregate, RayGenerator* rays, RenderTarget* target)
    {
        CheckRaysCoverTarget(rays, target);
        const cl_int width = cl_int(target->GetWidth());
        const cl_int height = cl_int(target->GetHeight());
        const cl_int raysCount = width * height;
        const cl_int trisCount = cl_int(aggregate->GetTriangleCount());
        const cl_int2 dimensions = {{width, height}};

        cl::Kernel& kernel = TraceKernel(Lumivex::Aggregate::Spatial);
        kernel.setArg(0, aggregate->GetTriangleTestBuffer());
        kernel.setArg(1, rays->GetRayBuffer());
        kernel.setArg(2, target->GetPixelBuffer());
        // The structure's arguments start at 3 and the returned index is the next free one: if it
        // set two, trisCount would go to 5, raysCount to 6 and dimensions to 7.
        cl_uint next = AggregateAs<Spatial>(*aggregate, "Renderer::RenderSpatial").SetStructureArguments(kernel, 3);
        kernel.setArg(next++, trisCount);
        kernel.setArg(next++, raysCount);
        kernel.setArg(next++, dimensions);
        cl::Event done;
        mContext->GetQueue().enqueueNDRangeKernel(kernel, cl::NullRange, TileRange(width, height),
                                                  cl::NullRange, nullptr, &done);
        done.wait();
    }
}
