#pragma once

// The path-tracer example's frame (examples/path-tracer/PathTracer.h: 3
// bounces, one path per pixel, one Intersect and one Occluded batch per
// bounce) on a scene, traced through RayQuery and through Embree one ray at a
// time (rtcIntersect1 / rtcOccluded1) and 16 at a time (rtcIntersect16 /
// rtcOccluded16): the same loop and the same random numbers, so only the
// tracer differs.

#include "Lumivex/Lumivex.h"
#include "bench/lumivex-bench/EmbreeReference.h"
#include "tools/common/Camera.h"
#include "tools/common/ModelLoader.h"

namespace LumivexBench
{
    // The model must be the scene's only node; the reference may be null
    // (Embree skipped). Prints the milliseconds per frame of each tracer.
    void BenchPathTracer(Lumivex::Scene* scene, const LumivexTools::LoadedModel& model,
                         const LumivexTools::PinholeCamera& camera, int frames, const EmbreeTracer* reference);
}
