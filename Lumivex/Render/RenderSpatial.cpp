/*
 * Traces primary rays through a Spatial aggregate, binding its node and index buffers together
 * with the bounds of its tree. The argument positions are written out here, 0 to 9, so they have
 * to stay in step with the kernel's parameter list. After the size check and the binding, it
 * launches over tiles and blocks until the picture is done.
 */
#include "Lumivex/Aggregates/Spatial.h"
#include "Lumivex/Rays/RayGenerator.h"
#include "Lumivex/Render/RenderTarget.h"
#include "Lumivex/Render/Renderer.h"

namespace LumivexCore
{
    void Renderer::RenderSpatial(Scene* /*scene*/, Aggregate* aggregate, RayGenerator* rays, RenderTarget* target)
    {
        CheckRaysCoverTarget(rays, target);
        Spatial* spatial = static_cast<Spatial*>(aggregate);
        const cl_int width = cl_int(target->GetWidth());
        const cl_int height = cl_int(target->GetHeight());
        const cl_int raysCount = width * height;
        const cl_int trisCount = cl_int(aggregate->GetTriangleCount());
        const cl_int2 dimensions = {{width, height}};
        const AABB& bounds = spatial->GetTree().GetBounds();
        // The bounds go to the kernel by value, read from the tree on each call, so no device
        // buffer has to be kept up to date with them.
        const cl_float4 pmin = {{bounds.mMin.x, bounds.mMin.y, bounds.mMin.z, bounds.mMin.w}};
        const cl_float4 pmax = {{bounds.mMax.x, bounds.mMax.y, bounds.mMax.z, bounds.mMax.w}};

        cl::Kernel& kernel = Kernel(kTraceSpatial);
        kernel.setArg(0, spatial->GetTriangleTransforms());
        kernel.setArg(1, rays->GetRayBuffer());
        kernel.setArg(2, target->GetPixelBuffer());
        kernel.setArg(3, spatial->GetNodeBuffer());
        kernel.setArg(4, spatial->GetIndexBuffer());
        kernel.setArg(5, pmin);
        kernel.setArg(6, pmax);
        kernel.setArg(7, trisCount);
        kernel.setArg(8, raysCount);
        kernel.setArg(9, dimensions);
        cl::Event done;
        mContext->GetQueue().enqueueNDRangeKernel(kernel, cl::NullRange, TileRange(width, height),
                                                  cl::NullRange, nullptr, &done);
        done.wait();
    }
}
