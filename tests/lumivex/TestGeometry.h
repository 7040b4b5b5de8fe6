#pragma once

// Small geometry helpers shared by the tracer tests.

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
}
