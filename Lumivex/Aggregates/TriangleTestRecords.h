#pragma once

// What the kernels' triangle test reads of a run of triangles: each one's
// TriangleTransform and TriangleCorners, which every aggregate uploads into
// its triangle buffer (transforms first, then corners, in triangle order).

#include "Lumivex/Aggregates/TriangleCorners.h"
#include "Lumivex/Aggregates/TriangleTransform.h"
#include "Lumivex/Scene/TriangleRecord.h"

#include <cstddef>
#include <vector>

namespace LumivexCore
{
    struct TriangleTestRecords
    {
        std::vector<TriangleTransform> transforms;
        std::vector<TriangleCorners> corners;
    };
    TriangleTestRecords ComputeTriangleTestRecords(const TriangleRecord* triangles, size_t count);
    // The same straight into transforms[0 .. count) and corners[0 .. count)
    // (a mapped buffer, say), on the processor's threads for many triangles.
    void ComputeTriangleTestRecords(const TriangleRecord* triangles, size_t count, TriangleTransform* transforms,
                                    TriangleCorners* corners);
}
