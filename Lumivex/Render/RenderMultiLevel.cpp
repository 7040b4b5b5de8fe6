/*
 * Traces one frame through a MultiLevel aggregate, whose kernel also reads the scene's triangles
 * and textures. The needed objects are gathered first, then the arguments are bound in a running
 * order, and the call returns once the launch has finished.
 */
#include "Lumivex/Aggregates/AggregateKinds.h"
#include "Lumivex/Aggregates/MultiLevel.h"
#include "Lumivex/Lumivex.h"
#include "Lumivex/Rays/RayGenerator.h"
#include "Lumivex/Render/RenderTarget.h"
#include "Lumivex/Render/Renderer.h"
#include "Lumivex/Scene/Scene.h"
#include "Lumivex/Textures/AtlasImage.h"
#include "Lumivex/Textures/TexturePacker.h"

#include <stdexcept>

namespace LumivexCore
{
    void Renderer::RenderMultiLevel(Scene* scene, Aggregate* aggregate, RayGenerator* rays, RenderTarget* target)
    {
        CheckRaysCoverTarget(rays, target);
        // Checked before any argument is bound, since the atlas and the rectangle buffer below
        // come from this manager.
        TexturePacker* textures = scene->GetTextureManager();
        if (textures == nullptr)
            throw std::logic_error("Renderer: a MultiLevel aggregate reads textures through the scene's texture "
                                   "manager; call Scene::SetTextureManager before rendering");
        MultiLevel& multiLevel = AggregateAs<MultiLevel>(*aggregate, "Renderer::RenderMultiLevel");
        const cl_int width = cl_int(target->GetWidth());
        const cl_int height = cl_int(target->GetHeight());
        const cl_int raysCount = width * height;
        const cl_int trisCount = cl_int(multiLevel.GetTriangleCount());
        const cl_int2 dimensions = {{width, height}};

        cl::Kernel& kernel = TraceKernel(Lumivex::Aggregate::MultiLevel);
        kernel.setArg(0, multiLevel.GetTriangleTestBuffer());
        kernel.setArg(1, rays->GetRayBuffer());
        kernel.setArg(2, target->GetPixelBuffer());
        // The aggregate binds its own buffers from index 3 and returns the next free index. The
        // arguments after it are numbered by next, so their order here must match the kernel's
        // parameters.
        cl_uint next = multiLevel.SetStructureArguments(kernel, 3);
        kernel.setArg(next++, scene->GetTriangleBuffer());
        kernel.setArg(next++, trisCount);
        kernel.setArg(next++, raysCount);
        kernel.setArg(next++, dimensions);
        kernel.setArg(next++, textures->GetAtlas()->GetImage());
        kernel.setArg(next++, textures->GetRectangleBuffer());
        // Set on each render before the launch, from the same manager whose atlas was just bound.
        multiLevel.SetTextureCount(cl_int(textures->GetMaxTextures()));
        // 2-D range without a local size: PoCL then balances uneven rows well.
        cl::Event done;
        mContext->GetQueue().enqueueNDRangeKernel(kernel, cl::NullRange, TileRange(width, height),
                                                  cl::NullRange, nullptr, &done);
        // Blocks until the trace ends, so the pixels are complete on return.
        done.wait();
    }
}
