/*
 * Builds a flat, unindexed list of world-space vertices showing the demon at one tick. PoseDemon
 * evaluates the model, skins each mesh from it, then carries each triangle corner through one
 * constant child matrix and adds the body's position. Positions strips such a list down to its
 * points, for callers that need no normals or texture coordinates.
 */
#include "DemonPose.h"

#include "Engine/Math/Matrix4.h"
#include "Engine/Meshes/SkinnedMesh.h"

namespace Content
{
    std::vector<PosedVertex> PoseDemon(Engine::SkinnedModel& demon, float tick, const Vec3& body)
    {
        const Engine::Matrix4 child = Engine::ComposeLocalMatrix(Engine::Vector4{0.0f, 0.0f, -7.5f, 1.0f},
                                                                 Engine::Quaternion{-0.707f, 0.0f, 0.0f, 0.707f},
                                                                 Engine::Vector4{10.0f, 10.0f, 10.0f, 1.0f});
        // The pose has to be set before the loop, because Skin is handed this same model for each
        // mesh.
        demon.Evaluate(tick);
        std::vector<PosedVertex> out;
        for (Engine::Mesh* mesh : demon.meshList)
        {
            // The cast is unchecked, so each mesh in this list must really be a SkinnedMesh.
            static_cast<Engine::SkinnedMesh*>(mesh)->Skin(demon);
            for (uint64_t t = 0; t < mesh->TriangleCount(); ++t)
                for (int k = 0; k < 3; ++k)
                {
                    // Entity matrices take the point as a row vector: p' = p M.
                    const Engine::Vector4& p = mesh->records[t].positions[k];
                    const Engine::Vector4& n = mesh->records[t].normals[k];
                    const float in[4] = {p.x, p.y, p.z, 1.0f};
                    float w[3] = {}, wn[3] = {};
                    for (int c = 0; c < 3; ++c)
                    {
                        // Row 3 holds the translation and is weighted by in[3] = 1.
                        for (int r = 0; r < 4; ++r)
                            w[c] += in[r] * child.At(r, c);
                        // Normals leave out row 3, so no translation reaches them, but the scale
                        // does: a unit normal comes out about 10 long.
                        for (int r = 0; r < 3; ++r)
                            wn[c] += n[r] * child.At(r, c);
                    }
                    PosedVertex v;
                    v.position = Vec3{w[0] + body.x, w[1] + body.y, w[2] + body.z, 1.0f};
                    v.normal = Vec3{wn[0], wn[1], wn[2], 0.0f};
                    v.u = mesh->records[t].texCoords[k].x;
                    v.v = mesh->records[t].texCoords[k].y;
                    out.push_back(v);
                }
        }
        return out;
    }

    std::vector<Vec3> Positions(const std::vector<PosedVertex>& vertices)
    {
        std::vector<Vec3> points;
        points.reserve(vertices.size());
        for (const PosedVertex& v : vertices)
            points.push_back(v.position);
        return points;
    }
}
