#include "Game/Bridge/RenderBridge.h"

#include <iostream>
#include <optional>
#include <set>
#include <string>

#include "Game/Bridge/RenderNodes.h"
#include "Lumivex/Lumivex.h"

namespace Game
{
    // Members in the order of their creation. Every set made is linked from
    // `latest` and never deleted (see the header): always reachable.
    struct RenderBridge::Library
    {
        explicit Library(const TraceCapacity& capacity)
            : target(capacity.width, capacity.height),
              scene(capacity.vertexSlots),
              textures(capacity.atlasSide, capacity.atlasSide, capacity.textures),
              atlasSide(capacity.atlasSide),
              madeBefore(latest)
        {
            scene.SetTextureManager(&textures);
            latest = this;
        }

        Lumivex::RenderTarget target;
        Lumivex::RayGenerator rays;
        Lumivex::Scene scene;
        Lumivex::TextureManager textures;
        unsigned atlasSide;
        std::optional<Lumivex::Aggregate> aggregate; // once the scene is filled
        std::optional<Lumivex::Renderer> renderer;
        Library* madeBefore;

        static Library* latest;
    };

    RenderBridge::Library* RenderBridge::Library::latest = nullptr;

    RenderBridge::RenderBridge(const TraceCapacity& capacity) : library(*new Library(capacity)) {}

    void RenderBridge::CreateRenderNodes(const Engine::Scene& scene, Engine::Entity* cameraEntity,
                                         RenderList& startupList, bool glow)
    {
        GatherRenderList(scene, cameraEntity, startupList);
        std::set<std::string> reported; // one line per texture, however many entities wear it
        for (RenderItem& item : startupList)
        {
            const std::string oversized = OversizedTextureLine(*item.entity, library.atlasSide);
            if (!oversized.empty() && reported.insert(oversized).second)
                std::cout << oversized << std::endl;
            CreateRenderNode(*item.entity, library.textures, library.scene, glow);
        }
    }

    void RenderBridge::SetLights(const std::vector<SceneLight>& lights)
    {
        std::vector<Lumivex::Light> records;
        for (const SceneLight& light : lights)
        {
            Lumivex::Light record{};
            record.kind = light.point ? Lumivex::Light::Point : Lumivex::Light::Directional;
            for (int i = 0; i < 3; ++i)
            {
                record.position[i] = light.position[i];
                record.direction[i] = light.direction[i];
                record.colour[i] = light.colour[i];
            }
            record.radius = light.radius;
            record.shadows = light.shadows;
            records.push_back(record);
        }
        library.renderer->SetLights(records.data(), static_cast<int>(records.size()));
    }

    void RenderBridge::CreateAggregate()
    {
        library.aggregate.emplace(Lumivex::Aggregate::MultiLevel, &library.scene, "MultiBVH.conf");
        library.renderer.emplace();
    }

    void RenderBridge::Refresh() { library.aggregate->Refresh(); }

    void RenderBridge::Trace(const Engine::PerspectiveCamera& camera)
    {
        // Rays are made anew for the target's current size, so a Resize needs no other call before
        // the next trace.
        GeneratePrimaryRays(camera, library.rays, library.target);
        library.renderer->Render(&library.scene, &*library.aggregate, &library.rays, &library.target);
    }

    void RenderBridge::Resize(unsigned width, unsigned height) { library.target.Resize(width, height); }

    const float* RenderBridge::Pixels() { return static_cast<const float*>(library.target.GetData()); }

    unsigned RenderBridge::Width() const { return library.target.GetWidth(); }

    unsigned RenderBridge::Height() const { return library.target.GetHeight(); }
}
