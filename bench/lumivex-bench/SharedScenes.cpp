/*
 * Supplies the fixed table of scenes and cameras, and searches upward from the working directory
 * for the folder holding their files.
 */
#include "bench/lumivex-bench/SharedScenes.h"

#include <filesystem>

namespace LumivexBench
{
    const std::vector<SharedScene>& SharedScenes()
    {
        static const std::vector<SharedScene> scenes = {
            {"bunny", "bunny/bun_zipper.ply", {{-0.0169f, 0.12f, 0.36f}, {-0.0169f, 0.105f, -0.0015f}, {0, 1, 0}, 30.0f, 640, 480}},
            {"sponza", "sponza/sponza.obj", {{-15.0f, 2.5f, 0.0f}, {5.0f, 4.5f, 0.0f}, {0, 1, 0}, 60.0f, 640, 480}},
            {"arena", "arena/arena.obj", {{-28.0f, 1.8f, -28.0f}, {10.0f, 1.5f, 10.0f}, {0, 1, 0}, 60.0f, 640, 480}},
        };
        return scenes;
    }

    std::string FindScenesFolder()
    {
        namespace fs = std::filesystem;
        // Taking an error_code keeps failed lookups from throwing: an empty current path skips the
        // loop and ends in "".
        std::error_code error;
        for (fs::path folder = fs::current_path(error); !folder.empty(); folder = folder.parent_path())
        {
            if (fs::is_directory(folder / "shared" / "scenes", error))
                return (folder / "shared" / "scenes").string();
            // The root is its own parent, so without this check the loop would never end.
            if (folder == folder.parent_path())
                break;
        }
        return "";
    }
}
