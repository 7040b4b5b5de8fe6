#pragma once

// The generated mesh of the scale benchmark: a hilly height field over the
// unit square, two triangles per grid cell, the same for a given triangle
// count on every run. Its hills hide one another, so ambient-occlusion rays
// find both hits and misses; three quarters of its view is ground, the rest sky.

#include "bench/lumivex-bench/EmbreeReference.h"
#include "tools/common/Camera.h"

#include <cstddef>

namespace LumivexScale
{
    // About `triangles` triangles (the nearest square grid, at least 2 x 1 x 1).
    LumivexBench::IndexedMesh MakeHeightField(std::size_t triangles);

    // Looks across the field from above one edge, the far hills against the sky.
    LumivexTools::PinholeCamera FieldCamera(int width, int height);

    // The field's extent: the unit of the ambient-occlusion rays' reach.
    constexpr float kFieldSize = 1.0f;
}
