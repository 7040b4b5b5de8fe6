#include "Lumivex/Lumivex.h"

#include "Lumivex/Aggregates/Aggregate.h"
#include "Lumivex/Aggregates/AggregateFactory.h"
#include "Lumivex/Context/Context.h"
#include "Lumivex/Interface/ArgumentChecks.h"
#include "Lumivex/Scene/Scene.h"

#include <stdexcept>

namespace Lumivex
{
    Aggregate::Aggregate(Type type, Scene* scene, const char* configPath) : mType(type), mAggregate(nullptr)
    {
        LumivexCore::Context& context = LumivexCore::Context::Require("Aggregate");
        LumivexCore::RequireObject(scene, "Aggregate", "the scene");
        // Every kind keeps its triangles in device buffers, which cannot be empty.
        if (type >= Naive && type <= MultiLevel && scene->mScene->GetNodeTriangleCount(-1) == 0)
            throw std::invalid_argument("Aggregate: the scene has no triangle to build over (its nodes hold no "
                                        "vertex slots); create a node of at least 3 vertex slots first");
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
