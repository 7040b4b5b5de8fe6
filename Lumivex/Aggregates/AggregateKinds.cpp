/*
 * Ties each aggregate type number to its names, kernels and functions in one table, and provides
 * the lookups over it. The templates wrap class-specific constructors, type checks and non-virtual
 * methods as plain functions, so that a row can store pointers to them. A row's accepts has to
 * hold for an aggregate before its setStructureArguments is called.
 */
#include "Lumivex/Aggregates/AggregateKinds.h"

#include "Lumivex/Aggregates/Aggregate.h"
#include "Lumivex/Aggregates/Bounding.h"
#include "Lumivex/Aggregates/MultiLevel.h"
#include "Lumivex/Aggregates/Spatial.h"
#include "Lumivex/Lumivex.h"
#include "Lumivex/Render/Renderer.h"

namespace LumivexCore
{
    namespace
    {
        template <class Kind>
        Aggregate* Build(Context* context, Scene* scene, const std::string& configPath)
        {
            // Ownership of the new object passes to the caller as a raw pointer.
            return new Kind(context, scene, configPath);
        }

        // The base aggregate (no hierarchy) ignores the configuration.
        Aggregate* BuildNaive(Context* context, Scene* scene, const std::string& /*configPath*/)
        {
            return new Aggregate(context, scene);
        }

        // Every aggregate holds the triangle records, so any can be traced as Naive.
        bool AcceptsAny(const Aggregate& /*aggregate*/) { return true; }

        template <class Kind>
        bool Accepts(const Aggregate& aggregate)
        {
            // The pointer form of dynamic_cast gives null on a mismatch instead of throwing.
            return dynamic_cast<const Kind*>(&aggregate) != nullptr;
        }

        template <class Kind>
        cl_uint SetStructureArguments(const Aggregate& aggregate, cl::Kernel& kernel, cl_uint first)
        {
            // The cast is unchecked, and Kind alone selects the method: with Kind = Aggregate,
            // even a Bounding object sets no arguments and first comes back unchanged.
            return static_cast<const Kind&>(aggregate).SetStructureArguments(kernel, first);
        }
    }

    const std::vector<AggregateKind>& AggregateKinds()
    {
        // Built once, on the first call, and never resized, so pointers to its rows stay valid
        // after FindAggregateKind returns them.
        static const std::vector<AggregateKind> kinds = {
            {Lumivex::Aggregate::Naive, "Naive", "TraceNaive", "QueryNaive", BuildNaive, AcceptsAny,
             SetStructureArguments<Aggregate>, &Renderer::RenderNaive},
            {Lumivex::Aggregate::Spatial, "Spatial", "TraceSpatial", "QuerySpatial", Build<Spatial>,
             Accepts<Spatial>, SetStructureArguments<Spatial>, &Renderer::RenderSpatial},
            {Lumivex::Aggregate::Bounding, "Bounding", "TraceBVH", "QueryBVH", Build<Bounding>, Accepts<Bounding>,
             SetStructureArguments<Bounding>, &Renderer::RenderBounding},
            {Lumivex::Aggregate::MultiLevel, "MultiLevel", "TraceMultiLevel", "QueryMultiLevel", Build<MultiLevel>,
             Accepts<MultiLevel>, SetStructureArguments<MultiLevel>, &Renderer::RenderMultiLevel},
        };
        return kinds;
    }

    const AggregateKind* FindAggregateKind(int type)
    {
        for (const AggregateKind& kind : AggregateKinds())
            if (kind.type == type)
                return &kind;
        return nullptr;
    }

    const AggregateKind& RequireAggregateKind(int type, const Aggregate& aggregate, const char* call)
    {
        const AggregateKind* kind = FindAggregateKind(type);
        if (kind == nullptr)
            throw std::logic_error(std::string(call) + ": no aggregate kind has the type " + std::to_string(type));
        // A Bounding aggregate passes as Naive, but a plain Aggregate requested as Bounding throws
        // here.
        if (!kind->accepts(aggregate))
            throw std::logic_error(std::string(call) + ": the aggregate is not a " + kind->name +
                                   " aggregate and cannot be traced as one");
        return *kind;
    }
}
