#pragma once

// The library objects the game traces with. They live until the process ends:
// the context is released at shutdown, after which their destructors could
// not run safely, so they are kept, reachable, in one process-wide record.

#include "Game/Bridge/RenderList.h"
#include "Lumivex/Lumivex.h"

namespace Game
{
    struct World;

    struct Tracer
    {
        Lumivex::RenderTarget* target = nullptr;
        Lumivex::RayGenerator* rays = nullptr;
        Lumivex::Scene* scene = nullptr;
        Lumivex::TextureManager* textures = nullptr;
        Lumivex::Aggregate* aggregate = nullptr;
        Lumivex::Renderer* renderer = nullptr;
    };

    constexpr unsigned StartWidth = 640;
    constexpr unsigned StartHeight = 480;

    // Render target, ray generator, scene (2,000,000 vertex slots) and the
    // 8192 x 8192 atlas for 100 textures, attached to the scene, in the
    // process-wide record. Needs the context; call once per process.
    Tracer& CreateTracerObjects();

    // One node and instance per drawable entity, in the order of a render
    // list gathered from the camera (textures go into the atlas on the way).
    void CreateRenderNodes(World& world, Tracer& tracer, RenderList& startupList);

    // The two-level hierarchy over the filled scene, and the renderer.
    void CreateAggregate(Tracer& tracer);
}
