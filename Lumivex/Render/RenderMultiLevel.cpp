#include "Lumivex/Aggregates/MultiLevel.h"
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
        TexturePacker* textures = scene->GetTextureManager();
        if (textures == nullptr)
            throw std::logic_error("Renderer: a MultiLevel aggregate reads textures through the scene's texture "
                                   "manager; call Scene::SetTextureManager before rendering");
        MultiLevel& multiLevel = static_cast<MultiLevel&>(*aggregate);
        const cl_int width = cl_int(target->GetWidth());
        const cl_int height = cl_int(target->GetHeight());
        const cl_int raysCount = width * height;
        const cl_int trisCount = cl_int(multiLevel.GetTriangleCount());
        const cl_int2 dimensions = {{width, height}};

        cl::Kernel& kernel = Kernel(kTraceMultiLevel);
        kernel.setArg(0, multiLevel.GetTriangleTransforms());
        kernel.setArg(1, rays->GetRayBuffer());
        kernel.setArg(2, target->GetPixelBuffer());
        kernel.setArg(3, multiLevel.GetNodeBuffer());
        kernel.setArg(4, multiLevel.GetIndexBuffer());
        kernel.setArg(5, multiLevel.GetInstanceBuffer());
        kernel.setArg(6, scene->GetTriangleBuffer());
        kernel.setArg(7, trisCount);
        kernel.setArg(8, raysCount);
        kernel.setArg(9, dimensions);
        kernel.setArg(10, textures->GetAtlas()->GetImage());
        kernel.setArg(11, textures->GetRectangleBuffer());
        multiLevel.SetTextureCount(cl_int(textures->GetMaxTextures()));
        // 2-D range without a local size: PoCL then balances uneven rows well.
        cl::Event done;
        mContext->GetQueue().enqueueNDRangeKernel(kernel, cl::NullRange, TileRange(width, height),
                                                  cl::NullRange, nullptr, &done);
        done.wait();
    }
}
