/*
 * Routes a render to the trace method for the aggregate's kind. Render settles the kind, checks
 * the rays against the target, writes the lights into the ray buffer and then calls through a
 * table of member pointers. The lights go first because the chosen method launches its trace from
 * that same buffer.
 */
#include "Lumivex/Aggregates/AggregateKinds.h"
#include "Lumivex/Rays/RayGenerator.h"
#include "Lumivex/Render/RenderTarget.h"
#include "Lumivex/Render/Renderer.h"

#include <stdexcept>
#include <string>

namespace LumivexCore
{
    namespace
    {
        // Each kind's trace form (Render<Kind>.cpp), by its type value.
        struct TraceForm
        {
            Lumivex::Aggregate::Type type;
            void (Renderer::*render)(Scene* scene, Aggregate* aggregate, RayGenerator* rays, RenderTarget* target);
        };

        const TraceForm kTraceForms[] = {
            {Lumivex::Aggregate::Naive, &Renderer::RenderNaive},
            {Lumivex::Aggregate::Spatial, &Renderer::RenderSpatial},
            {Lumivex::Aggregate::Bounding, &Renderer::RenderBounding},
            {Lumivex::Aggregate::MultiLevel, &Renderer::RenderMultiLevel},
        };

        const TraceForm& TraceFormOf(const AggregateKind& kind)
        {
            // Matched by type value, not by position, so the order of the table is free. A kind
            // without a row raises instead of being skipped.
            for (const TraceForm& form : kTraceForms)
                if (form.type == kind.type)
                    return form;
            throw std::logic_error(std::string("Renderer: the ") + kind.name + " kind has no trace form");
        }
    }

    void Renderer::Render(int type, Scene* scene, Aggregate* aggregate, RayGenerator* rays, RenderTarget* target)
    {
        // Tested before the aggregate is dereferenced below; the target is left untouched.
        if (aggregate == nullptr || FindAggregateKind(type) == nullptr)
            return; // not traced
        const AggregateKind& kind = RequireAggregateKind(type, *aggregate, "Renderer::Render");
        // Must precede the light write, which takes its ray count from the target's size and not
        // from the ray buffer.
        CheckRaysCoverTarget(rays, target);
        WriteFrameLights(*mContext, rays->GetRayBuffer(), int(target->GetWidth() * target->GetHeight()), mLights);
        (this->*TraceFormOf(kind).render)(scene, aggregate, rays, target);
    }
}
