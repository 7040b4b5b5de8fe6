#pragma once

// What a run of lumivex-bench measures, as its command line chose.

#include <string>
#include <vector>

namespace LumivexBench
{
    struct Options
    {
        std::string scenesFolder;
        std::vector<std::string> sceneNames;  // empty: all
        std::vector<std::string> kindNames;   // our hierarchies' rows ("KD-tree", "BVH SAH"); empty: all
        int frames = 20;
        int buildRepeats = 3;
        int embreeThreads = 0; // 0: as many as the OpenCL device has compute units
        bool embree = true;
        bool traces = true;
        bool refresh = true;
        bool scenes = true; // the per-scene build and trace figures
        bool game = true;   // the game level, traced as the game traces it
        bool queries = true; // ray queries from each view's primary hits
        bool pathTracer = true; // the path-tracer example's frame on each scene
        std::string levelFolder = "Data/Level";
    };
}
