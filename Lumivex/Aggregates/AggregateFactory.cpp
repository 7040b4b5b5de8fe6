/*
 * Looks up the row for a type number and calls its build function, turning a null configuration
 * path into an empty string.
 */
#include "Lumivex/Aggregates/AggregateFactory.h"

#include "Lumivex/Aggregates/AggregateKinds.h"

namespace LumivexCore
{
    Aggregate* CreateAggregate(int type, Context* context, Scene* scene, const char* configPath)
    {
        const AggregateKind* kind = FindAggregateKind(type);
        if (kind == nullptr)
            return nullptr;
        return kind->build(context, scene, configPath != nullptr ? configPath : "");
    }
}
