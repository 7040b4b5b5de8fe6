#pragma once

// Boxes of triangle records, in order: the input of the hierarchy builders.

#include "Lumivex/Graph/AABB.h"
#include "Lumivex/Graph/Trees/BVH.h"
#include "Lumivex/Scene/TriangleRecord.h"

#include <vector>

namespace LumivexCore
{
    // On the processor's threads for many triangles.
    std::vector<AABB> TriangleBoxes(const TriangleRecord* triangles, size_t count);
    // The same for a BVH build to take one range at a time, without a list
    // of them: triangles must outlive the build.
    BVH::BoxSource TriangleBoxSource(const TriangleRecord* triangles);
}
