#pragma once

// Turns one Assimp mesh into an engine mesh: a static Mesh holding triangle
// records, or a SkinnedMesh keeping its import vertices (with up to four bone
// weights each) and index list for re-posing. Skinned meshes also register
// their bones with the owning model.

#include <cstdint>
#include <memory>
#include <vector>

#include <assimp/mesh.h>

#include "Engine/Log/Log.h"
#include "Engine/Meshes/ImportVertex.h"
#include "Engine/Meshes/Mesh.h"
#include "Engine/Meshes/SkinnedMesh.h"
#include "Engine/Models/SkinnedModel.h"

namespace Loaders
{
    // Puts (weight, bone) into the vertex's first slot whose weight is exactly
    // 0. When all four are taken, the new weight is dropped and the four kept
    // weights are divided by their sum instead, so they still add up to 1.
    void AddBoneWeight(Engine::ImportVertex& vertex, float weight, std::int32_t bone);

    // One import vertex per Assimp vertex: position, normal, tangent and
    // bitangent, texture coordinates of channel 0 and the material index;
    // missing attributes are zero, bone slots empty (weight 0, index -1).
    std::vector<Engine::ImportVertex> ReadVertices(const aiMesh& mesh);

    // Registers the mesh's bones with `model` (new names get the next index and
    // their offset matrix) and adds each bone's weights to `vertices`.
    void ReadBones(const aiMesh& mesh, Engine::SkinnedModel& model, std::vector<Engine::ImportVertex>& vertices);

    // Three indices per triangle, from the first three indices of each face.
    // Faces with fewer than three indices (points and lines, which
    // triangulation keeps) and faces naming a vertex the mesh does not have
    // are skipped.
    std::vector<std::uint32_t> ReadTriangleIndices(const aiMesh& mesh);

    // Builds a static mesh owned by `owner` and logs its vertex count.
    std::unique_ptr<Engine::Mesh> BuildStaticMesh(const aiMesh& mesh, Engine::Model& owner, Engine::Log& log);

    // Builds a skinned mesh owned by `owner` (registering its bones there) and
    // logs its vertex count. Its records stay zero until it is skinned.
    std::unique_ptr<Engine::SkinnedMesh> BuildSkinnedMesh(const aiMesh& mesh, Engine::SkinnedModel& owner,
                                                          Engine::Log& log);
}
