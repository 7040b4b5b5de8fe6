/*
 * Allocates a mesh's zeroed triangle records and fills them from the source, if given.
 */
#include "Engine/Meshes/Mesh.h"

#include <algorithm>
#include <limits>

namespace Engine
{
    Mesh::Mesh(uint64_t faceCount, const TriangleRecord* source, Model* owner)
        : records(new TriangleRecord[faceCount]()), vertexCount(3 * faceCount), model(owner)
    {
        // Inverted limits let the first min or max with a finite point replace them.
        const float inf = std::numeric_limits<float>::infinity();
        boundsMin = {inf, inf, inf, 1.0f};
        boundsMax = {-inf, -inf, -inf, 1.0f};
        if (source)
            std::copy(source, source + faceCount, records.get());
    }

    Mesh::~Mesh() = default;
}
