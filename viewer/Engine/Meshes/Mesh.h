#pragma once

// A mesh: its triangles as a flat array of tracer records (see
// TriangleRecord.h), the bind-pose bounds and its owner model. Meshes live in
// the mesh manager; the model only points at them.

#include <cstdint>
#include <memory>
#include <string>

#include "Engine/Math/Vector4.h"
#include "Engine/Meshes/TriangleRecord.h"

namespace Engine
{
    class Model;

    class alignas(16) Mesh
    {
    public:
        // Allocates records for `faceCount` triangles and copies them from
        // `source` (zero-filled when `source` is null). Bounds start empty
        // (+inf / -inf); the loader sets them.
        Mesh(uint64_t faceCount, const TriangleRecord* source, Model* model);
        virtual ~Mesh();

        Mesh(const Mesh&) = delete;
        Mesh& operator=(const Mesh&) = delete;

        uint64_t TriangleCount() const { return vertexCount / 3; }

        Vector4 boundsMin;
        Vector4 boundsMax;
        std::unique_ptr<TriangleRecord[]> records; // 16-byte aligned, one per triangle
        uint64_t vertexCount = 0;                  // 3 x triangles
        uint64_t stride = RecordVertexStride;      // bytes per vertex slot
        std::string name;                          // unique within the mesh manager
        Model* model = nullptr;                    // not owned
    };
}
