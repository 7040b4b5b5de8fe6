#pragma once

// Creates the internal aggregate for an Aggregate::Type value, as the kind's
// row in AggregateKinds.cpp builds it; an unknown type creates nothing (null),
// and such an aggregate is never refreshed or traced.

namespace LumivexCore
{
    class Aggregate;
    class Context;
    class Scene;

    Aggregate* CreateAggregate(int type, Context* context, Scene* scene, const char* configPath);
}
