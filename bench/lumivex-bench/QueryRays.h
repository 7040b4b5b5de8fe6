#pragma once

// The rays of the query figures, made from the primary hits of a view: one
// ambient-occlusion ray (a random direction over the surface, a short reach)
// and one shadow ray (towards a point light) per hit.

#include "Lumivex/Lumivex.h"
#include "bench/lumivex-bench/EmbreeReference.h"
#include "tools/common/Camera.h"
#include "tools/common/ModelLoader.h"

#include <cstddef>
#include <vector>

namespace LumivexBench
{
    // Where a primary ray hit: the point and the unit normal of the hit
    // triangle, turned towards the ray's origin.
    struct SurfacePoint
    {
        LumivexTools::Vec3 position;
        LumivexTools::Vec3 normal;
    };

    // The primary hits through `aggregate`, whose scene holds the model as its
    // only node.
    std::vector<SurfacePoint> PrimaryHits(Lumivex::Aggregate& aggregate, const LumivexTools::LoadedModel& model,
                                          const std::vector<LumivexTools::HostRay>& primary);

    // The length of the model's bounds' diagonal: the unit of the rays' offsets and reach.
    float SceneSize(const LumivexTools::LoadedModel& model);

    // One cosine-weighted direction over each surface, searched from
    // 1e-4 to 0.1 of the scene's size (a fixed seed: the same rays every run).
    std::vector<LimitedRay> AmbientOcclusionRays(const std::vector<SurfacePoint>& points, float sceneSize);

    struct ShadowRays
    {
        std::vector<LimitedRay> rays;
        std::size_t facingAway = 0; // rays from surfaces the light is behind: they cross their own surface
    };

    // From each point, moved 1e-4 of the scene's size along its normal, to the light.
    ShadowRays ShadowRaysTowards(const std::vector<SurfacePoint>& points, const LumivexTools::Vec3& light,
                                 float sceneSize);

    // The same rays as the library's queries take them.
    std::vector<Lumivex::Ray> LibraryRays(const std::vector<LimitedRay>& rays);
    // Camera rays, searched from nearDistance to farDistance.
    std::vector<Lumivex::Ray> LibraryRays(const std::vector<LumivexTools::HostRay>& rays, float nearDistance,
                                          float farDistance);
}
