/*
 * Builds the tracing objects in three steps that depend on each other: CreateTracerObjects makes
 * an empty scene with its atlas, CreateRenderNodes fills it, and CreateAggregate builds the
 * hierarchy over the result.
 */
#include "Game/World/Tracer.h"

#include "Game/Bridge/RenderNodes.h"
#include "Game/World/World.h"

namespace Game
{
    Tracer& CreateTracerObjects()
    {
        static Tracer tracer;
        // A second call would overwrite these pointers and lose the first set.
        tracer.target = new Lumivex::RenderTarget(StartWidth, StartHeight);
        tracer.rays = new Lumivex::RayGenerator();
        tracer.scene = new Lumivex::Scene(2000000);
        tracer.textures = new Lumivex::TextureManager(8192, 8192, 100);
        tracer.scene->SetTextureManager(tracer.textures);
        return tracer;
    }

    void CreateRenderNodes(World& world, Tracer& tracer, RenderList& startupList)
    {
        // Reads world.camera, so the camera entity must exist.
        GatherRenderList(*world.scene, world.camera, startupList);
        for (RenderItem& item : startupList)
            CreateRenderNode(*item.entity, *tracer.textures, *tracer.scene);
    }

    void CreateAggregate(Tracer& tracer)
    {
        tracer.aggregate = new Lumivex::Aggregate(Lumivex::Aggregate::MultiLevel, tracer.scene, "MultiBVH.conf");
        tracer.renderer = new Lumivex::Renderer();
    }
}
