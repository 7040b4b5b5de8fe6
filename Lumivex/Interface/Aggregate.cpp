/*
 * Ties the exported aggregate to the core object it owns: construction checks the context and the
 * scene before creating that object, and destruction deletes it.
 */
#include "Lumivex/Lumivex.h"

#include "Lumivex/Aggregates/Aggregate.h"
#include "Lumivex/Aggregates/AggregateFactory.h"
#include "Lumivex/Context/Context.h"
#include "Lumivex/Interface/ArgumentChecks.h"

namespace Lumivex
{
    Aggregate::Aggregate(Type type, Scene* scene, const char* configPath) : mType(type), mAggregate(nullptr)
    {
        LumivexCore::Context& context = LumivexCore::Context::Require("Aggregate");
        LumivexCore::RequireObject(scene, "Aggregate", "the scene");
        mAggregate = LumivexCore::CreateAggregate(type, &context, scene->mScene, configPath);
    }

    Aggregate::~Aggregate() { delete mAggregate; }

    void Aggregate::Refresh()
    {
        // Null for a type that is never traced, which leaves nothing to refresh.
        if (mAggregate != nullptr)
            mAggregate->Refresh();
    }
}
