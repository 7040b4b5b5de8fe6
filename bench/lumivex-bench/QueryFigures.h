#pragma once

// Ray queries against Embree on the same rays, from the primary hits of a
// view: ambient-occlusion rays traced for closest hits and for occlusion, and
// shadow rays towards a point light traced for occlusion, by RayQuery and by
// Embree one ray at a time and 16 at a time.

#include "Lumivex/Lumivex.h"
#include "bench/lumivex-bench/EmbreeReference.h"
#include "bench/lumivex-bench/QueryRays.h"
#include "bench/lumivex-bench/QueryWork.h"

#include <vector>

namespace LumivexBench
{
    // `aggregate` holds the scene the points were found on; the reference
    // may be null (Embree skipped). Prints one line per query and under it
    // the work per ray `work` counts.
    void BenchQueries(Lumivex::Aggregate& aggregate, const std::vector<SurfacePoint>& points, float sceneSize,
                      const LumivexTools::Vec3& light, int frames, const EmbreeTracer* reference, QueryWork& work);
}
