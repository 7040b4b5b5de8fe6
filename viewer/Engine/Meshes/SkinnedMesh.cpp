#include "Engine/Meshes/SkinnedMesh.h"

#include <algorithm>
#include <limits>

#include "Engine/Models/SkinnedModel.h"

namespace Engine
{
    namespace
    {
        // Weighted sum of the bone matrices of the leading used slots; the
        // weights are used as stored (not renormalised).
        Matrix4 BlendMatrix(const ImportVertex& vertex, const SkinnedModel& model)
        {
            if (vertex.boneIndices[0] == -1)
                return IdentityMatrix();
            Matrix4 blend;
            for (int k = 0; k < 4; ++k)
            {
                int32_t bone = vertex.boneIndices[k];
                if (bone == -1)
                    break;
                // An index outside the model's bones would read past its array.
                if (bone < 0 || static_cast<size_t>(bone) >= model.boneMatrices.size())
                    break;
                AddScaled(blend, model.boneMatrices[bone], vertex.boneWeights[k]);
            }
            return blend;
        }
    }

    SkinnedMesh::SkinnedMesh(uint64_t faceCount, Model* owner) : Mesh(faceCount, nullptr, owner) {}

    SkinnedMesh::~SkinnedMesh() = default;

    void SkinnedMesh::Skin(const SkinnedModel& skinnedModel)
    {
        const float inf = std::numeric_limits<float>::infinity();
        Vector4 low{inf, inf, inf, 1.0f};
        Vector4 high{-inf, -inf, -inf, 1.0f};

        posed.resize(2 * std::size_t(vertexTotal));
        for (uint32_t v = 0; v < vertexTotal; ++v)
        {
            const ImportVertex& vertex = vertices[v];
            const Matrix4 blend = BlendMatrix(vertex, skinnedModel);
            const Vector4 position{vertex.position[0], vertex.position[1], vertex.position[2], 1.0f};
            const Vector4 normal{vertex.normal[0], vertex.normal[1], vertex.normal[2], 0.0f};
            posed[2 * v] = TransformPointColumn(blend, position);
            posed[2 * v + 1] = TransformDirectionColumn(blend, normal);
        }

        // Never write more triangles than the record array holds.
        uint64_t triangles = std::min<uint64_t>(indexCount / 3, TriangleCount());
        for (uint64_t t = 0; t < triangles; ++t)
        {
            TriangleRecord& record = records[t];
            for (int corner = 0; corner < 3; ++corner)
            {
                uint32_t index = indices[3 * t + corner];
                if (index >= vertexTotal)
                    continue; // a corrupt index must not read past the vertices
                const ImportVertex& vertex = vertices[index];
                record.positions[corner] = posed[2 * std::size_t(index)];
                record.normals[corner] = posed[2 * std::size_t(index) + 1];
                record.tangents[corner] = {vertex.tangent[0], vertex.tangent[1], vertex.tangent[2], 0.0f};
                record.bitangents[corner] = {vertex.bitangent[0], vertex.bitangent[1], vertex.bitangent[2], 0.0f};
                record.texCoords[corner] = {vertex.u, vertex.v, IndexBits(vertex.materialIndex), 0.0f};

                // Bounds stay those of the bind pose, however far the bones move it.
                for (int axis = 0; axis < 3; ++axis)
                {
                    low[axis] = std::min(low[axis], vertex.position[axis]);
                    high[axis] = std::max(high[axis], vertex.position[axis]);
                }
            }
        }
        boundsMin = low;
        boundsMax = high;
    }
}
