#include "Lumivex/Aggregates/AggregateFactory.h"

#include "Lumivex/Aggregates/Aggregate.h"
#include "Lumivex/Aggregates/Bounding.h"
#include "Lumivex/Aggregates/MultiLevel.h"
#include "Lumivex/Aggregates/Spatial.h"

namespace LumivexCore
{
    // The values are those of Lumivex::Aggregate::Type.
    Aggregate* CreateAggregate(int type, Context* context, Scene* scene, const char* configPath)
    {
        switch (type)
        {
        case 0: // Naive: the base aggregate, no hierarchy
            return new Aggregate(context, scene);
        case 1: // Spatial: SAH KD-tree
            return new Spatial(context, scene, configPath != nullptr ? configPath : "");
        case 2: // Bounding: BVH over all triangles
            return new Bounding(context, scene, configPath != nullptr ? configPath : "");
        case 3: // MultiLevel: a BVH per node under a BVH over the instances
            return new MultiLevel(context, scene, configPath != nullptr ? configPath : "");
        default:
            return nullptr;
        }
    }
}
