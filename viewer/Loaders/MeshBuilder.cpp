/*
 * Turns an Assimp mesh into engine geometry in stages: vertices are flattened into import
 * vertices, bone weights are added to them for skinned meshes, and faces are filtered into a
 * triangle list. The static path then expands that list into self-contained triangle records,
 * while the skinned path keeps vertices and indices so the mesh can be posed again. Bone numbers
 * live in the owning model, not in the mesh, so the meshes of one model share one numbering.
 * Indices that leave the triangle reader are already checked against the vertex count, and the
 * builders rely on that.
 */
#include "Loaders/MeshBuilder.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Loaders/LoaderLog.h"
#include "Loaders/SceneMatrices.h"

namespace Loaders
{
    namespace
    {
        void Copy3(float* target, const aiVector3D& source)
        {
            target[0] = source.x;
            target[1] = source.y;
            target[2] = source.z;
        }

        // The fourth component is 1 for points and 0 for directions, so a 4 x 4 transform moves
        // positions but leaves normals and tangents untranslated.
        Engine::Vector4 Point(const float* p) { return {p[0], p[1], p[2], 1.0f}; }
        Engine::Vector4 Direction(const float* d) { return {d[0], d[1], d[2], 0.0f}; }

        // Per-axis box of every vertex position; an empty mesh keeps the
        // inverted box the mesh was constructed with.
        void SetBounds(Engine::Mesh& mesh, const std::vector<Engine::ImportVertex>& vertices)
        {
            // Vertices that no triangle uses also widen the box, because the loop runs over the
            // vertex list and not over the indices.
            for (const Engine::ImportVertex& vertex : vertices)
                for (int axis = 0; axis < 3; ++axis)
                {
                    mesh.boundsMin[axis] = std::min(mesh.boundsMin[axis], vertex.position[axis]);
                    mesh.boundsMax[axis] = std::max(mesh.boundsMax[axis], vertex.position[axis]);
                }
            // The loop touches only x, y and z. Setting w to 1 makes both corners points, in the
            // same form as the record positions.
            mesh.boundsMin.w = 1.0f;
            mesh.boundsMax.w = 1.0f;
        }

        Engine::TriangleRecord MakeRecord(const Engine::ImportVertex* corners[3])
        {
            Engine::TriangleRecord record;
            for (int k = 0; k < 3; ++k)
            {
                const Engine::ImportVertex& v = *corners[k];
                record.positions[k] = Point(v.position);
                record.normals[k] = Direction(v.normal);
                record.tangents[k] = Direction(v.tangent);
                record.bitangents[k] = Direction(v.bitangent);
                // The material index travels in the third component beside u and v, so each corner
                // of a record carries its own material.
                record.texCoords[k] = {v.u, v.v, Engine::IndexBits(v.materialIndex), 0.0f};
            }
            return record;
        }
    }

    void AddBoneWeight(Engine::ImportVertex& vertex, float weight, std::int32_t bone)
    {
        // A slot counts as free by its weight, not by its index of -1. A weight of 0 therefore
        // does not use up a slot: after adding 0.5, 0 and 0.3 for bones 1, 2 and 3, bone 3 has
        // replaced bone 2 in the second slot.
        for (int slot = 0; slot < 4; ++slot)
            if (vertex.boneWeights[slot] == 0.0f)
            {
                vertex.boneWeights[slot] = weight;
                vertex.boneIndices[slot] = bone;
                return;
            }

        // With kept weights 0.4, 0.3, 0.2 and 0.05 the sum is 0.95, and they become about 0.421,
        // 0.316, 0.211 and 0.053. The bone indices stay as they are.
        const float sum = vertex.boneWeights[0] + vertex.boneWeights[1] + vertex.boneWeights[2] + vertex.boneWeights[3];
        for (float& kept : vertex.boneWeights)
            kept /= sum;
    }

    std::vector<Engine::ImportVertex> ReadVertices(const aiMesh& mesh)
    {
        std::vector<Engine::ImportVertex> vertices(mesh.mNumVertices);
        // Assimp holds each attribute as one array for the whole mesh, so presence is tested once
        // here and not per vertex.
        const bool normals = mesh.HasNormals();
        const bool tangents = mesh.HasTangentsAndBitangents();
        const bool texCoords = mesh.HasTextureCoords(0);
        for (unsigned i = 0; i < mesh.mNumVertices; ++i)
        {
            Engine::ImportVertex& vertex = vertices[i];
            // Zeroing comes first because the attribute copies below are conditional, and because
            // a bone weight of 0 is what AddBoneWeight takes as a free slot.
            std::memset(&vertex, 0, sizeof(vertex));
            Copy3(vertex.position, mesh.mVertices[i]);
            if (normals)
                Copy3(vertex.normal, mesh.mNormals[i]);
            if (tangents)
            {
                Copy3(vertex.tangent, mesh.mTangents[i]);
                Copy3(vertex.bitangent, mesh.mBitangents[i]);
            }
            if (texCoords)
            {
                vertex.u = mesh.mTextureCoords[0][i].x;
                vertex.v = mesh.mTextureCoords[0][i].y;
            }
            vertex.materialIndex = mesh.mMaterialIndex;
            // Bone 0 is a valid bone, so the zeroes left by the memset would not do as the mark
            // for an empty slot.
            std::fill(std::begin(vertex.boneIndices), std::end(vertex.boneIndices), -1);
        }
        return vertices;
    }

    void ReadBones(const aiMesh& mesh, Engine::SkinnedModel& model, std::vector<Engine::ImportVertex>& vertices)
    {
        for (unsigned b = 0; b < mesh.mNumBones; ++b)
        {
            const aiBone& bone = *mesh.mBones[b];
            // Bones are matched by name across the meshes of a model. If one mesh registered hip
            // as 0 and knee as 1, a second mesh using knee and foot gets 1 for knee and adds foot
            // as 2. A known bone keeps the offset matrix it was first registered with.
            auto known = model.boneIndex.find(bone.mName.C_Str());
            std::uint32_t index;
            if (known != model.boneIndex.end())
            {
                index = known->second;
            }
            else
            {
                // The count, the matrix list and the name map must grow together, since the index
                // handed out here is also the bone's position in the matrix list.
                index = model.boneCount++;
                model.offsetMatrices.push_back(std::make_unique<Engine::Matrix4>(ToMatrix(bone.mOffsetMatrix)));
                model.boneIndex[bone.mName.C_Str()] = index;
            }

            for (unsigned w = 0; w < bone.mNumWeights; ++w)
            {
                const aiVertexWeight& weight = bone.mWeights[w];
                if (weight.mVertexId < vertices.size()) // a damaged file must not write past the vertices
                    AddBoneWeight(vertices[weight.mVertexId], weight.mWeight, static_cast<std::int32_t>(index));
            }
        }
    }

    std::vector<std::uint32_t> ReadTriangleIndices(const aiMesh& mesh)
    {
        std::vector<std::uint32_t> indices;
        indices.reserve(static_cast<std::size_t>(mesh.mNumFaces) * 3);
        for (unsigned f = 0; f < mesh.mNumFaces; ++f)
        {
            const aiFace& face = mesh.mFaces[f];
            // This test has to precede the range check, which reads three indices without looking
            // at the count.
            if (face.mNumIndices < 3)
                continue;
            if (std::any_of(face.mIndices, face.mIndices + 3,
                            [&](unsigned index) { return index >= mesh.mNumVertices; }))
                continue; // a damaged face must not index past the vertices
            // Indices are added in threes only, so the list length stays a multiple of 3 and the
            // builders' division by 3 is exact.
            indices.insert(indices.end(), face.mIndices, face.mIndices + 3);
        }
        return indices;
    }

    std::unique_ptr<Engine::Mesh> BuildStaticMesh(const aiMesh& mesh, Engine::Model& owner, Engine::Log& log)
    {
        const std::vector<Engine::ImportVertex> vertices = ReadVertices(mesh);
        const std::vector<std::uint32_t> indices = ReadTriangleIndices(mesh);
        const std::size_t triangles = indices.size() / 3;

        std::vector<Engine::TriangleRecord> records(triangles);
        for (std::size_t t = 0; t < triangles; ++t)
        {
            // Shared vertices are copied into every triangle that uses them: a quad with indices
            // 0, 1, 2, 0, 2, 3 has four vertices but yields two records and is logged as 6
            // vertices.
            const Engine::ImportVertex* corners[3] = {&vertices[indices[3 * t]], &vertices[indices[3 * t + 1]],
                                                      &vertices[indices[3 * t + 2]]};
            records[t] = MakeRecord(corners);
        }

        auto result = std::make_unique<Engine::Mesh>(triangles, records.data(), &owner);
        SetBounds(*result, vertices);
        log.Write(kModelLogTag, "Initialized mesh with " + std::to_string(3 * triangles) + " vertices");
        return result;
    }

    std::unique_ptr<Engine::SkinnedMesh> BuildSkinnedMesh(const aiMesh& mesh, Engine::SkinnedModel& owner,
                                                          Engine::Log& log)
    {
        std::vector<Engine::ImportVertex> vertices = ReadVertices(mesh);
        // The weights must be in place before the vertices are copied into the mesh below, as the
        // copy is what the mesh keeps.
        ReadBones(mesh, owner, vertices);
        std::vector<std::uint32_t> indices = ReadTriangleIndices(mesh);
        const std::size_t triangles = indices.size() / 3;

        auto result = std::make_unique<Engine::SkinnedMesh>(triangles, &owner);
        result->vertexTotal = static_cast<std::uint32_t>(vertices.size());
        result->vertices = std::make_unique<Engine::ImportVertex[]>(vertices.size());
        std::copy(vertices.begin(), vertices.end(), result->vertices.get());
        result->indexCount = static_cast<std::uint32_t>(indices.size());
        result->indices = std::make_unique<std::uint32_t[]>(indices.size());
        std::copy(indices.begin(), indices.end(), result->indices.get());
        // The box is that of the vertices as imported, before any pose is applied.
        SetBounds(*result, vertices);
        log.Write(kModelLogTag, "Initialized skinned mesh with " + std::to_string(3 * triangles) + " vertices");
        return result;
    }
}
