#include "Lumivex/Render/Renderer.h"

namespace LumivexCore
{
    // One case per aggregate kind (values of Lumivex::Aggregate::Type); the
    // hierarchy kinds add theirs with their Render<Kind>.cpp.
    void Renderer::Render(int type, Scene* scene, Aggregate* aggregate, RayGenerator* rays, RenderTarget* target)
    {
        if (aggregate == nullptr)
            return;
        switch (type)
        {
        case 0:
            RenderNaive(scene, aggregate, rays, target);
            break;
        case 1:
            RenderSpatial(scene, aggregate, rays, target);
            break;
        case 2:
            RenderBounding(scene, aggregate, rays, target);
            break;
        case 3:
            RenderMultiLevel(scene, aggregate, rays, target);
            break;
        default:
            break; // not traced
        }
    }
}
