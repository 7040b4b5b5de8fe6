#include "Lumivex/Aggregates/AggregateFactory.h"

#include "Lumivex/Aggregates/Aggregate.h"

namespace LumivexCore
{
    // The values are those of Lumivex::Aggregate::Type.
    Aggregate* CreateAggregate(int type, Context* context, Scene* scene, const char* configPath)
    {
        (void)configPath; // read by the hierarchy kinds only
        switch (type)
        {
        case 0: // Naive: the base aggregate, no hierarchy
            return new Aggregate(context, scene);
        // 1 Spatial (KD-tree), 2 Bounding (BVH), 3 MultiLevel (two-level BVH):
        // each is created here by its own case once it exists.
        default:
            return nullptr;
        }
    }
}
