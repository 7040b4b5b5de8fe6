#pragma once

// A vertex as imported from a model file: 24 four-byte values, kept by skinned
// meshes so that they can be re-posed every step.

#include <cstdint>

namespace Engine
{
    struct ImportVertex
    {
        float position[3];
        float normal[3];
        float tangent[3];
        float bitangent[3];
        float u, v;
        uint32_t materialIndex;
        uint32_t reserved;     // always 0
        float boneWeights[4];
        int32_t boneIndices[4]; // -1 marks an empty slot; the used slots lead
    };
    static_assert(sizeof(ImportVertex) == 96, "an import vertex is 24 four-byte values");
}
