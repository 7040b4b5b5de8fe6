/*
 * Looks up the aggregate's kind and calls the render method its table entry points to.
 */
#include "Lumivex/Aggregates/AggregateKinds.h"
#include "Lumivex/Render/Renderer.h"

namespace LumivexCore
{
    void Renderer::Render(int type, Scene* scene, Aggregate* aggregate, RayGenerator* rays, RenderTarget* target)
    {
        // Must precede the next call, which dereferences aggregate.
        if (aggregate == nullptr || FindAggregateKind(type) == nullptr)
            return; // not traced
        const AggregateKind& kind = RequireAggregateKind(type, *aggregate, "Renderer::Render");
        (this->*kind.render)(scene, aggregate, rays, target);
    }
}
