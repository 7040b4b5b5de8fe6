#pragma once

// What the benchmark measures on the library: host builds of each hierarchy
// (time, primitives per second, SAH cost) and the trace speed of each
// aggregate kind through the exported classes.

#include "bench/lumivex-bench/EmbreeReference.h"
#include "bench/lumivex-bench/WorkPerRay.h"
#include "tools/common/Camera.h"
#include "tools/common/ModelLoader.h"

#include <string>
#include <vector>

namespace Lumivex
{
    class Aggregate;
    class Scene;
}

namespace LumivexBench
{
    struct BuildFigures
    {
        double milliseconds = 0.0;       // median of the builds
        double sahCost = 0.0;            // traversal cost 1, intersection cost 1, relative to the root box
        unsigned long long nodes = 0;
    };

    // Writes a BVH configuration with the given split mode (other keys as in
    // "MultiBVH.conf") to a temporary file and returns its path.
    std::string WriteSplitModeConfig(const std::string& splitMode);

    BuildFigures MeasureBVHBuild(const LumivexTools::LoadedModel& model, const std::string& configPath, int repeats);

    BuildFigures MeasureKDTreeBuild(const LumivexTools::LoadedModel& model, const std::string& configPath, int repeats);

    struct TraceFigures
    {
        double millionRaysPerSecond = 0.0;          // median over the frames
        double referenceMillionRaysPerSecond = 0.0; // Embree's, frames interleaved with ours; 0 without
        double packetReferenceMillionRaysPerSecond = 0.0; // the same with Embree's rtcIntersect16
        double hitFraction = 0.0;          // of the rays, through the same aggregate (one untimed query)
        double referenceHitFraction = 0.0; // Embree's (rtcIntersect1); 0 without
        WorkPerRay work;                   // the statistics build, one untimed frame
    };

    // Median millions of rays per second of `frames` traces after one warm-up,
    // through `aggregate` over `scene` (which holds the model), of the camera's
    // rays (`rays` on the host). With a reference, each of our frames follows
    // one of its frames over the same rays, so that both see the same machine
    // load.
    TraceFigures MeasureTrace(Lumivex::Scene* scene, Lumivex::Aggregate& aggregate,
                              const LumivexTools::PinholeCamera& camera, int frames, const EmbreeTracer* reference,
                              const std::vector<LumivexTools::HostRay>& rays);
}
