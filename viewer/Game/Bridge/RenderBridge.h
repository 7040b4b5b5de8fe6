#pragma once

// The game's one door to the library: it makes and keeps the library objects
// (render target, ray generator, scene, texture atlas, the two-level
// aggregate and the renderer) and offers what start-up and the frame need of
// them. Nothing else in the game holds a library object; the nodes and
// instances of the entities are made here and kept by their entities
// (RenderNodes.h).
//
// The library objects live until the process ends: the context is released
// at shutdown before the entity tree goes (its nodes need the scene), after
// which their destructors could not run safely. So the bridge never deletes
// them, and they stay reachable (for the leak checker) after it is gone.

#include "Engine/Cameras/PerspectiveCamera.h"
#include "Engine/Scene/Scene.h"
#include "Game/Bridge/RenderList.h"
#include "Game/Lighting/ArenaLights.h"

#include <vector>

namespace Game
{
    constexpr unsigned StartWidth = 640;
    constexpr unsigned StartHeight = 480;

    // What the bridge makes room for; the game's values by default.
    struct TraceCapacity
    {
        unsigned width = StartWidth; // the render target at start
        unsigned height = StartHeight;
        int vertexSlots = 2000000;   // the scene's triangle store
        unsigned atlasSide = 8192;   // the square texture atlas, in pixels
        unsigned textures = 100;     // texture ids 0 .. textures - 1
    };

    class RenderBridge
    {
    public:
        // Render target, ray generator, scene and atlas (attached to the
        // scene), in that order. Needs the context.
        explicit RenderBridge(const TraceCapacity& capacity = {});

        RenderBridge(const RenderBridge&) = delete;
        RenderBridge& operator=(const RenderBridge&) = delete;

        // One node and instance per drawable entity, in the order of a render
        // list gathered from `cameraEntity` into `startupList` (textures go
        // into the atlas on the way).
        // With glow, what glows is made to (Glow.h).
        void CreateRenderNodes(const Engine::Scene& scene, Engine::Entity* cameraEntity, RenderList& startupList,
                               bool glow = false);

        // The two-level hierarchy over the filled scene ("MultiBVH.conf"),
        // then the renderer.
        void CreateAggregate();

        // Takes up the instances' placements and animated triangles sent
        // since the last refresh.
        void Refresh();

        // The lights of the following traces (none: the shading without
        // lights). After CreateAggregate.
        void SetLights(const std::vector<SceneLight>& lights);

        // Primary rays from the camera for the render target's size, traced
        // into it. Enqueued; Pixels waits for the image.
        void Trace(const Engine::PerspectiveCamera& camera);

        // The render target takes the new size (contents undefined until the
        // next trace). Pointers from Pixels become invalid.
        void Resize(unsigned width, unsigned height);

        // The traced image, read back: Width x Height pixels of four floats,
        // row 0 at the bottom of the view; valid until the next Resize.
        const float* Pixels();
        unsigned Width() const;
        unsigned Height() const;

    private:
        struct Library; // the library objects, in RenderBridge.cpp
        Library& library;
    };
}
