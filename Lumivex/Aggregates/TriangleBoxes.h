#pragma once

// Boxes of triangle records, in order: the input of the hierarchy builders.

#include "Lumivex/Graph/AABB.h"
#include "Lumivex/Scene/TriangleRecord.h"

#include <vector>

namespace LumivexCore
{
    // On the processor's threads for many triangles.
    std::vector<AABB> TriangleBoxes(const TriangleRecord* triangles, size_t count);
}
