#pragma once

// The shared benchmark scenes (bunny, sponza, arena) with their fixed cameras.
// They are read from a "shared/scenes" folder found next to the repository;
// scenes whose files are missing are skipped.

#include "tools/common/Camera.h"

#include <string>
#include <vector>

namespace LumivexBench
{
    struct SharedScene
    {
        std::string name;
        std::string relativePath; // below the scenes folder
        LumivexTools::PinholeCamera camera;
    };

    const std::vector<SharedScene>& SharedScenes();

    // The first of the working directory's ancestors (itself included) holding
    // shared/scenes, as "<ancestor>/shared/scenes"; "" when there is none.
    std::string FindScenesFolder();
}
