#include "Lumivex/Lumivex.h"

#include "Lumivex/Aggregates/Aggregate.h"
#include "Lumivex/Aggregates/AggregateFactory.h"
#include "Lumivex/Context/Context.h"

namespace Lumivex
{
    Aggregate::Aggregate(Type type, Scene* scene, const char* configPath)
        : mType(type), mAggregate(LumivexCore::CreateAggregate(type, &LumivexCore::Context::Require("Aggregate"),
                                                               scene->mScene, configPath))
    {
    }

    Aggregate::~Aggregate() { delete mAggregate; }

    void Aggregate::Refresh()
    {
        if (mAggregate != nullptr)
            mAggregate->Refresh();
    }
}
