#pragma once

// A mesh re-posed on the processor: it keeps the imported vertices with their
// bone weights and the index list, and rewrites its triangle records from the
// bone matrices of its skinned model.

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Math/Vector4.h"
#include "Engine/Meshes/ImportVertex.h"
#include "Engine/Meshes/Mesh.h"

namespace Engine
{
    class SkinnedModel;

    class alignas(16) SkinnedMesh : public Mesh
    {
    public:
        // Room for `faceCount` triangle records (zero-filled until skinned).
        SkinnedMesh(uint64_t faceCount, Model* model);
        ~SkinnedMesh() override;

        // Rewrites `records` from `vertices`, `indices` and the model's bone
        // matrices, and recomputes the bounds from the bind-pose positions.
        void Skin(const SkinnedModel& model);

        std::unique_ptr<ImportVertex[]> vertices;
        uint32_t vertexTotal = 0;
        uint32_t floatsPerVertex = 24;
        std::unique_ptr<uint32_t[]> indices; // three per triangle
        uint32_t indexCount = 0;

    private:
        // Each vertex re-posed once per Skin (a vertex is a corner of several
        // triangles): position and normal of vertex v at 2v and 2v + 1.
        std::vector<Vector4> posed;
    };
}
