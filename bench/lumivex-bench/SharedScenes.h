#pragma once

// The shared benchmark scenes (bunny, sponza, arena) with their fixed views
// and lights. They are read from a "shared/scenes" folder found next to the
// repository; scenes whose files are missing are skipped.

#include "tools/common/Camera.h"

#include <string>
#include <vector>

namespace LumivexBench
{
    struct SharedScene
    {
        std::string name;
        std::string relativePath; // below the scenes folder
        // The view every kind is compared on (part of its rays may see nothing)
        LumivexTools::PinholeCamera camera;
        // A view where nearly every primary ray hits (at least 95%): the
        // figures of rays that all reach geometry, without the cheap misses.
        LumivexTools::PinholeCamera closeCamera;
        std::string closeView; // what the close view shows
        // The point light the shadow rays go towards, inside the scene's bounds
        LumivexTools::Vec3 light;
    };

    // The share of the close views' primary rays that must hit; the benchmark
    // warns when one of them hits fewer.
    constexpr double kCloseViewHitFraction = 0.95;

    const std::vector<SharedScene>& SharedScenes();

    // The first of the working directory's ancestors (itself included) holding
    // shared/scenes, as "<ancestor>/shared/scenes"; "" when there is none.
    std::string FindScenesFolder();
}
