#pragma once

// The table of aggregate kinds, one row per value of Lumivex::Aggregate::Type:
// its names (AggregateKindNames.h), how it is built and how its kernels are
// given its buffers. The factory, the trace dispatch, the trace program's
// kernel list and the ray queries all read it. A new kind is a row of names,
// a row of operations in AggregateKinds.cpp, its aggregate class (whose
// SetStructureArguments hands its buffers to both kernels), its two kernels,
// and its trace form in the renderer (Render/Renderer.h).

#include "Lumivex/Aggregates/AggregateKindNames.h"

#include <CL/opencl.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace LumivexCore
{
    class Aggregate;
    class Context;
    class Scene;

    struct AggregateKind : AggregateKindNames
    {
        // Builds the kind over the scene; configPath is never null.
        Aggregate* (*build)(Context* context, Scene* scene, const std::string& configPath);
        // Whether an aggregate can be traced as this kind (is of its class).
        bool (*accepts)(const Aggregate& aggregate);
        // The class's SetStructureArguments, for an aggregate it accepts.
        cl_uint (*setStructureArguments)(const Aggregate& aggregate, cl::Kernel& kernel, cl_uint first);
    };

    // Every kind, in the order of their type values; the trace program's
    // kernels are their trace kernels, then their query kernels, in this order.
    const std::vector<AggregateKind>& AggregateKinds();

    // The kind of a type value; null when no kind has it.
    const AggregateKind* FindAggregateKind(int type);

    // The kind of a type value, checked to accept the aggregate; throws
    // std::logic_error naming the call when no kind has the value or the
    // aggregate is of another kind (its kernels would read buffers it lacks).
    const AggregateKind& RequireAggregateKind(int type, const Aggregate& aggregate, const char* call);

    // The aggregate as the class of its kind; std::logic_error naming the call
    // when it is of another class.
    template <class Kind>
    Kind& AggregateAs(Aggregate& aggregate, const char* call)
    {
        Kind* kind = dynamic_cast<Kind*>(&aggregate);
        if (kind == nullptr)
            throw std::logic_error(std::string(call) + ": the aggregate is not of the kind it is traced as");
        return *kind;
    }
}
