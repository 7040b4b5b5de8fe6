#include "Game/Bridge/RenderNodes.h"

#include <chrono>
#include <cstring>

#include "Engine/Components/MaterialComponent.h"
#include "Engine/Components/MeshComponent.h"
#include "Engine/Components/SkinningComponent.h"
#include "Game/Bridge/Glow.h"

namespace Game
{
    namespace
    {
        // A triangle takes 3 x 20 = 60 floats, so two triangles make a stream of 120 floats, or 6
        // slots.
        constexpr size_t FloatsPerSlot = 20; // 80-byte vertex slots, three per triangle
        constexpr size_t TextureIdFloats[3] = {50, 54, 58};

        bool IsDrawable(const Engine::ComponentMap& components)
        {
            return components.HasComponent<Engine::MeshComponent>() &&
                   components.HasComponent<Engine::MaterialComponent>();
        }

        bool IsAnimated(const Engine::ComponentMap& components)
        {
            return IsDrawable(components) && components.HasComponent<Engine::SkinningComponent>();
        }

        // Deletes what CreateRenderNode made for an entity. Host memory only:
        // it runs when the scene is destroyed, after the library context is gone.
        void ReleaseRenderNode(void* argument)
        {
            auto* instance = static_cast<Lumivex::Instance*>(argument);
            // The node is reached through the instance, so it goes first.
            delete instance->GetNode();
            delete instance;
        }

        int64_t Since(std::chrono::steady_clock::time_point start)
        {
            return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                .count();
        }
    }

    void BuildTriangleStream(const Engine::Mesh& mesh, int32_t textureId, std::vector<float>& stream)
    {
        // Vertices beyond the last whole triangle are dropped: 7 vertices give 2 triangles.
        size_t triangles = mesh.vertexCount / 3;
        stream.resize(triangles * Engine::RecordFloats);
        // Relies on a TriangleRecord being exactly RecordFloats floats; otherwise the copy would
        // not match the stream's size.
        std::memcpy(stream.data(), mesh.records.get(), triangles * sizeof(Engine::TriangleRecord));
        float bits;
        // Copies the bits without converting the number: id 1 is stored as 0x00000001, where a
        // cast would store 1.0f, which is 0x3F800000.
        std::memcpy(&bits, &textureId, sizeof(bits));
        for (size_t t = 0; t < triangles; ++t)
        {
            float* record = stream.data() + t * Engine::RecordFloats;
            // With 60-float records, the second triangle's ids land at floats 110, 114 and 118 of
            // the stream.
            for (size_t slot : TextureIdFloats)
                record[slot] = bits;
        }
    }

    int32_t TextureIdOf(Engine::Entity& entity)
    {
        auto* material = entity.GetComponents().GetComponent<Engine::MaterialComponent>();
        return material->texture ? material->texture->id : 0;
    }

    std::string OversizedTextureLine(Engine::Entity& entity, unsigned atlasSide)
    {
        Engine::ComponentMap& components = entity.GetComponents();
        if (!IsDrawable(components))
            return "";
        const auto* material = components.GetComponent<Engine::MaterialComponent>();
        if (!material->texture || !material->texture->resource)
            return "";
        const Engine::Texture& texture = *material->texture->resource;
        if (texture.width <= atlasSide && texture.height <= atlasSide)
            return "";
        const std::string side = std::to_string(atlasSide);
        return "Texture " + material->texture->name + " (" + std::to_string(texture.width) + " x " +
               std::to_string(texture.height) + " pixels) is larger than the " + side + " x " + side +
               " texture atlas and is dropped: its surfaces render white";
    }

    bool CreateRenderNode(Engine::Entity& entity, Lumivex::TextureManager& textures, Lumivex::Scene& scene,
                          bool glow)
    {
        Engine::ComponentMap& components = entity.GetComponents();
        if (!IsDrawable(components))
            return false;

        auto* material = components.GetComponent<Engine::MaterialComponent>();
        if (material->texture && material->texture->resource)
        {
            Engine::Texture& texture = *material->texture->resource;
            textures.LoadTexture(static_cast<unsigned>(texture.width), static_cast<unsigned>(texture.height),
                                 texture.pixels.get(), material->texture->id);
        }

        std::vector<float> stream;
        Engine::Mesh& mesh = *components.GetComponent<Engine::MeshComponent>()->GetMesh();
        BuildTriangleStream(mesh, TextureIdOf(entity), stream);
        int slots = static_cast<int>(stream.size() / FloatsPerSlot);
        const bool flickers = glow && IsLevelFire(entity);
        Lumivex::Node::Type type = components.HasComponent<Engine::SkinningComponent>() || flickers
                                       ? Lumivex::Node::Dynamic
                                       : Lumivex::Node::Static;
        Lumivex::Node* node = scene.CreateNode(slots, type);
        node->SetData(stream.data(), slots);

        auto* instance = new Lumivex::Instance(&scene, node);
        entity.destroyArgument = instance;
        entity.destroyCallback = ReleaseRenderNode;
        if (glow)
        {
            instance->SetEmission(EmissionOf(entity));
            if (IsFireball(entity))
                AddTrail(instance, scene);
        }
        return true;
    }

    Lumivex::Instance* InstanceOf(const Engine::Entity& entity)
    {
        // A different callback means that something else may be behind the untyped argument, so
        // the entity counts as having no instance.
        return entity.destroyCallback == ReleaseRenderNode ? static_cast<Lumivex::Instance*>(entity.destroyArgument)
                                                           : nullptr;
    }

    namespace
    {
        // Builds the entity's triangles as the frame has them (flames moved
        // when flicker is given) and sends them to its node; the times go to
        // the animated meshes' share of the frame.
        void SendMesh(Engine::Entity& entity, Lumivex::Instance& instance, std::vector<float>& stream,
                      BridgeTimes* times, const float* flicker)
        {
            auto start = std::chrono::steady_clock::now();
            BuildTriangleStream(*entity.GetComponents().GetComponent<Engine::MeshComponent>()->GetMesh(),
                                TextureIdOf(entity), stream);
            if (flicker)
                FlickerFlames(stream, *flicker);
            if (times)
                times->skinningStreamNanoseconds += Since(start);
            start = std::chrono::steady_clock::now();
            instance.GetNode()->SetData(stream.data(), static_cast<int>(stream.size() / FloatsPerSlot));
            if (times)
                times->setDataNanoseconds += Since(start);
        }
    }

    void UpdateRenderNodes(const RenderList& list, BridgeTimes* times, const float* glowSeconds)
    {
        static std::vector<float> stream; // reused: an animated mesh is sent every frame
        for (const RenderItem& item : list)
        {
            Lumivex::Instance* instance = InstanceOf(*item.entity);
            if (!instance)
                continue;
            float* matrix = const_cast<float*>(item.world.m);
            instance->SetTransformation(matrix);

            if (glowSeconds)
            {
                if (FireballTrail* trail = TrailOf(instance))
                    trail->Follow(item.world);
                if (IsLevelFire(*item.entity))
                {
                    SendMesh(*item.entity, *instance, stream, times, glowSeconds);
                    continue;
                }
            }
            if (IsAnimated(item.entity->GetComponents()))
                SendMesh(*item.entity, *instance, stream, times, nullptr);
        }
    }

    void GeneratePrimaryRays(const Engine::PerspectiveCamera& camera, Lumivex::RayGenerator& rays,
                             Lumivex::RenderTarget& target)
    {
        // For example, a field of view of 1.0472 radians gives about 60 degrees.
        const float degrees = camera.fov * 180.0f / 3.141592f;
        rays.GeneratePrimary(camera.eye.x, camera.eye.y, camera.eye.z, camera.target.x, camera.target.y,
                             camera.target.z, camera.up.x, camera.up.y, camera.up.z, camera.aspect, degrees,
                             static_cast<int>(target.GetWidth()), static_cast<int>(target.GetHeight()),
                             camera.zNear, camera.zFar);
    }
}
