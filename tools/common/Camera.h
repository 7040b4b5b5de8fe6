#pragma once

// A pinhole camera as the command-line tools and the benchmark describe it,
// and the host-side primary rays it yields: the same basis and focal length
// as the library's ray generator, one ray through each pixel centre.

#include "tools/common/ModelLoader.h"

#include <vector>

namespace LumivexTools
{
    struct PinholeCamera
    {
        Vec3 eye;
        Vec3 target;
        Vec3 up{0.0f, 1.0f, 0.0f};
        float verticalFov = 60.0f; // degrees
        int width = 640;
        int height = 480;
    };

    struct HostRay
    {
        Vec3 origin;
        Vec3 direction; // unit length
    };

    // One ray per pixel at y * width + x; row 0 is the bottom of the view, as in the library.
    std::vector<HostRay> PrimaryRays(const PinholeCamera& camera);
}
