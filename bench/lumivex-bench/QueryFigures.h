#pragma once

// Ray queries against Embree on the same rays: ambient-occlusion rays from the
// primary hits of a scene (one per hit pixel, a random direction over the
// surface, a short far limit), traced for closest hits and for occlusion, by
// RayQuery and by Embree one ray at a time and 16 at a time.

#include "Lumivex/Lumivex.h"
#include "bench/lumivex-bench/EmbreeReference.h"
#include "tools/common/Camera.h"
#include "tools/common/ModelLoader.h"

namespace LumivexBench
{
    // The model must be the scene's only node, built as `aggregate`; the
    // reference may be null (Embree skipped). Prints one line per query.
    void BenchQueries(Lumivex::Aggregate& aggregate, const LumivexTools::LoadedModel& model,
                      const LumivexTools::PinholeCamera& camera, int frames, const EmbreeTracer* reference);
}
