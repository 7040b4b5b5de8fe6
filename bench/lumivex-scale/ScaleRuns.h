#pragma once

// One measured side of the scale benchmark, run in a process of its own so
// that its peak resident memory is its own: our aggregate of one kind, or
// Embree at one build quality, over the generated mesh of a given size.

#include <cstddef>
#include <string>

namespace LumivexScale
{
    struct RunSettings
    {
        std::size_t triangles = 1000000;
        int frames = 5;      // timed passes of each ray set, after one warm-up; the median counts
        int threads = 1;     // Embree's threads (ours: the OpenCL device's)
        int width = 640;     // camera rays: width x height
        int height = 480;
    };

    struct RunFigures
    {
        std::size_t triangles = 0;     // of the generated mesh
        double buildMilliseconds = 0;  // the structure alone: the aggregate's constructor, Embree's commit
        double sceneMilliseconds = 0;  // ours: filling the scene (its nodes' SetData)
        double baselineBytes = 0;      // resident before the mesh: programs, libraries, threads
        double scenePeakBytes = 0;     // ours: peak resident once the scene is filled, before the aggregate
        double peakBytes = 0;          // peak resident of the process (getrusage)
        double heldBytes = 0;          // resident once the structure is built, before any ray
        double primaryMillionRaysPerSecond = 0;
        double occlusionMillionRaysPerSecond = 0;
        double primaryHitShare = 0;
        double occludedShare = 0;
    };

    // kind: "bvh" (Bounding, Bounding.conf), "kd" (Spatial, Spatial.conf),
    // "multilevel-node" (MultiLevel, MultiBVH.conf, one node of every
    // triangle), "multilevel-tiles" (MultiLevel over tiles of about 100
    // triangles, a node and an instance each; ScaleScenes.h), "embree-medium"
    // or "embree-high". Throws std::invalid_argument for another.
    RunFigures RunSide(const std::string& kind, const RunSettings& settings);
}
