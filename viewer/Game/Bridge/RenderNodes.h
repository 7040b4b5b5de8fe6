#pragma once

// The library's view of the game world: one node (the triangles) and one
// instance (the placement) per drawable entity, i.e. per entity with a mesh
// and a material. Animated (skinned) entities get a Dynamic node whose
// triangles are sent again every frame.

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Cameras/PerspectiveCamera.h"
#include "Engine/Meshes/Mesh.h"
#include "Game/Bridge/RenderList.h"
#include "Lumivex/Lumivex.h"

namespace Game
{
    // The mesh's triangle records with the texture id's bit pattern in the
    // third float of each corner's texture group (floats 50, 54 and 58).
    // Reuses `stream`'s storage.
    void BuildTriangleStream(const Engine::Mesh& mesh, int32_t textureId, std::vector<float>& stream);

    // The texture id of a drawable entity: its material's texture entry id, 0 without one.
    int32_t TextureIdOf(Engine::Entity& entity);

    // Loads the entity's texture into the atlas under its entry id, creates its
    // node and instance and registers their release with the entity's destroy
    // callback. Returns false, and does nothing, for an entity that is not drawable.
    // With glow, what glows is made to (Glow.h): emission, a Dynamic node for
    // the flickering fire, the fireballs' trails.
    bool CreateRenderNode(Engine::Entity& entity, Lumivex::TextureManager& textures, Lumivex::Scene& scene,
                          bool glow = false);

    // The console line for the material texture of an entity that the atlas,
    // atlasSide pixels square, cannot take: the library drops a texture with
    // a side larger than the atlas's without a word, and its surfaces render
    // white. "" for a texture that fits, or an entity without one.
    std::string OversizedTextureLine(Engine::Entity& entity, unsigned atlasSide);

    // The instance created for `entity`, or null.
    Lumivex::Instance* InstanceOf(const Engine::Entity& entity);

    // Where the bridge spends its time; reset by the caller.
    struct BridgeTimes
    {
        int64_t skinningStreamNanoseconds = 0; // building the animated streams
        int64_t setDataNanoseconds = 0;        // Node::SetData of animated entities
    };

    // Sends every listed entity's world matrix to its instance and the current
    // triangles of every animated entity to its node. Both take effect at the
    // next Aggregate::Refresh.
    // With glowSeconds (the game's clock), the fire's flames flicker for that
    // time and the fireballs' trails follow them.
    void UpdateRenderNodes(const RenderList& list, BridgeTimes* times = nullptr, const float* glowSeconds = nullptr);

    // Primary rays from the camera for the render target's size; the camera's
    // field of view is in radians, the library's in degrees.
    void GeneratePrimaryRays(const Engine::PerspectiveCamera& camera, Lumivex::RayGenerator& rays,
                             Lumivex::RenderTarget& target);
}
