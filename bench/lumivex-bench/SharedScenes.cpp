/*
 * Holds the table of benchmark scenes and finds the folder their files lie under. Each entry
 * follows the order of SharedScene's fields, and the search climbs from the working directory to
 * the root.
 */
#include "bench/lumivex-bench/SharedScenes.h"

#include <filesystem>

namespace LumivexBench
{
    const std::vector<SharedScene>& SharedScenes()
    {
        static const std::vector<SharedScene> scenes = {
            {"bunny", "bunny/bun_zipper.ply",
             {{-0.0169f, 0.12f, 0.36f}, {-0.0169f, 0.105f, -0.0015f}, {0, 1, 0}, 30.0f, 640, 480},
             {{-0.02f, 0.10f, 0.13f}, {-0.02f, 0.10f, 0.0f}, {0, 1, 0}, 30.0f, 640, 480},
             "close up, the body filling the view",
             {-0.017f, 0.18f, 0.04f}},
            {"sponza", "sponza/sponza.obj",
             {{-15.0f, 2.5f, 0.0f}, {5.0f, 4.5f, 0.0f}, {0, 1, 0}, 60.0f, 640, 480},
             {{12.0f, 1.8f, -5.0f}, {-10.0f, 1.5f, -5.0f}, {0, 1, 0}, 60.0f, 640, 480},
             "along the ground-floor colonnade from eye height",
             {0.0f, 10.0f, 0.0f}},
            {"arena", "arena/arena.obj",
             {{-28.0f, 1.8f, -28.0f}, {10.0f, 1.5f, 10.0f}, {0, 1, 0}, 60.0f, 640, 480},
             {{-20.0f, 1.8f, 6.0f}, {10.0f, -8.0f, 6.0f}, {0, 1, 0}, 60.0f, 640, 480},
             "along the inner wall from eye height, towards the floor and a row of pillars",
             {0.0f, 6.0f, 0.0f}},
        };
        return scenes;
    }

    std::string FindScenesFolder()
    {
        namespace fs = std::filesystem;
        // With an error code these calls do not throw: an unreadable working directory gives an
        // empty path, so the loop is skipped and the answer is "".
        std::error_code error;
        for (fs::path folder = fs::current_path(error); !folder.empty(); folder = folder.parent_path())
        {
            if (fs::is_directory(folder / "shared" / "scenes", error))
                return (folder / "shared" / "scenes").string();
            // The root is its own parent, so without this test the search would never end there.
            if (folder == folder.parent_path())
                break;
        }
        return "";
    }
}
