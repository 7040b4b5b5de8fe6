#pragma once

// Small geometry (and texture) helpers shared by the tracer tests.

#include "Lumivex/Lumivex.h"
#include "Lumivex/Math/Float4.h"
#include "Lumivex/Scene/TriangleRecord.h"

#include <vector>

namespace LumivexTest
{
    inline LumivexCore::float4 Point(float x, float y, float z) { return {x, y, z, 1.0f}; }

    // A triangle record with positions only (everything else zero).
    inline LumivexCore::TriangleRecord MakeTriangle(LumivexCore::float4 p0, LumivexCore::float4 p1,
                                                    LumivexCore::float4 p2)
    {
        LumivexCore::TriangleRecord record{};
        record.positions[0] = p0;
        record.positions[1] = p1;
        record.positions[2] = p2;
        return record;
    }

    // The records as the float array Node::SetData takes.
    inline const float* Floats(const std::vector<LumivexCore::TriangleRecord>& records)
    {
        return &records.front().positions[0].x;
    }

    // A red, opaque 4 x 4 texture loaded under id 0, the one the scene reads.
    inline void LoadRedTexture(Lumivex::TextureManager& textures, Lumivex::Scene& scene)
    {
        std::vector<unsigned char> red(4 * 4 * 4, 0);
        for (size_t i = 0; i < red.size(); i += 4)
            red[i] = red[i + 3] = 255;
        textures.LoadTexture(4, 4, red.data(), 0);
        scene.SetTextureManager(&textures);
    }
}
