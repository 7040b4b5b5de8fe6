/*
 * Turns a camera description into one normalised ray per pixel. PrimaryRays derives an orthonormal
 * basis from eye, target and up, then steps over an image plane measured in pixels, and the vector
 * helpers exist to serve that. No state survives a call.
 */
#include "tools/common/Camera.h"

#include <cmath>

namespace LumivexTools
{
    namespace
    {
        Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
        Vec3 Cross(const Vec3& a, const Vec3& b)
        {
            return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        }
        // The length must not be zero, so eye and target have to differ and up must not be
        // parallel to the view direction.
        Vec3 Normalise(const Vec3& v)
        {
            const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            return {v.x / length, v.y / length, v.z / length};
        }
    }

    std::vector<HostRay> PrimaryRays(const PinholeCamera& camera)
    {
        const Vec3 forward = Normalise(Sub(camera.target, camera.eye));
        const Vec3 right = Normalise(Cross(forward, camera.up));
        const Vec3 up = Normalise(Cross(right, forward));
        const float halfWidth = camera.width * 0.5f;
        const float halfHeight = camera.height * 0.5f;
        // Distance to the image plane in pixels, which lets px and py go unscaled: 480 rows at 60
        // degrees give 240 / tan(30°), about 415.7.
        const float focal = halfHeight / std::tan(camera.verticalFov * 0.5f * 3.1415927f / 180.0f);

        std::vector<HostRay> rays(static_cast<std::size_t>(camera.width) * camera.height);
        for (int y = 0; y < camera.height; ++y)
            for (int x = 0; x < camera.width; ++x)
            {
                // The half steps to the pixel centre: at width 640, px runs from -319.5 to 319.5.
                const float px = x + 0.5f - halfWidth;
                const float py = y + 0.5f - halfHeight;
                const Vec3 d{forward.x * focal + right.x * px + up.x * py, forward.y * focal + right.y * px + up.y * py,
                             forward.z * focal + right.z * px + up.z * py};
                rays[static_cast<std::size_t>(y) * camera.width + x] = {camera.eye, Normalise(d)};
            }
        return rays;
    }
}
