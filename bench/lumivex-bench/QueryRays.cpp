/*
 * Turns a view's camera rays into the secondary rays that the query figures trace. PrimaryHits
 * finds the visible surface points with their normals, and the ambient-occlusion and shadow
 * functions each make one ray per point from them, in the same order. Offsets scale with the
 * scene's size, so that they suit small and large models alike. LibraryRays rewrites the result in
 * the library's own ray layout.
 */
#include "bench/lumivex-bench/QueryRays.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace LumivexBench
{
    namespace
    {
        using LumivexTools::Vec3;

        Vec3 Add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
        Vec3 Scale(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
        Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
        float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
        Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
        // Needs a vector of nonzero length, since it divides by that length.
        Vec3 Unit(Vec3 a) { return Scale(a, 1.0f / std::sqrt(Dot(a, a))); }
    }

    std::vector<SurfacePoint> PrimaryHits(Lumivex::Aggregate& aggregate, const LumivexTools::LoadedModel& model,
                                          const std::vector<LumivexTools::HostRay>& primary)
    {
        // Starts at 0 and reaches 1e30, in effect without a limit.
        const std::vector<Lumivex::Ray> rays = LibraryRays(primary, 0.0f, 1e30f);
        std::vector<Lumivex::Hit> hits(rays.size());
        Lumivex::RayQuery query;
        query.Intersect(&aggregate, rays.data(), hits.data(), int(rays.size()));
        std::vector<SurfacePoint> points;
        for (size_t i = 0; i < hits.size(); ++i)
        {
            // Misses leave no entry, so points may be fewer than primary rays and their indices
            // don't match.
            if (hits[i].triangle < 0)
                continue;
            // The hit's triangle number indexes the model directly, which holds because the model
            // is the scene's only node.
            const auto& corners = model.triangles[size_t(hits[i].triangle)].positions;
            Vec3 normal = Unit(Cross(Sub(corners[1], corners[0]), Sub(corners[2], corners[0])));
            // The winding decides which way the cross product points. A positive dot product means
            // it points along the ray, so it is flipped to face the origin.
            if (Dot(normal, primary[i].direction) > 0.0f)
                normal = Scale(normal, -1.0f);
            points.push_back({Add(primary[i].origin, Scale(primary[i].direction, hits[i].distance)), normal});
        }
        return points;
    }

    float SceneSize(const LumivexTools::LoadedModel& model)
    {
        const Vec3 diagonal = Sub(model.boundsMax, model.boundsMin);
        return std::sqrt(Dot(diagonal, diagonal));
    }

    std::vector<LimitedRay> AmbientOcclusionRays(const std::vector<SurfacePoint>& points, float sceneSize)
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<LimitedRay> rays;
        rays.reserve(points.size());
        for (const SurfacePoint& point : points)
        {
            const Vec3& normal = point.normal;
            // Picks an axis well away from the normal, so that the cross product below can't
            // vanish: the normal (1, 0, 0) takes the y axis, (0, 0, 1) the x axis.
            const Vec3 helper = std::fabs(normal.x) > 0.5f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
            const Vec3 tangent = Unit(Cross(helper, normal));
            // Already of unit length, being the cross product of two perpendicular unit vectors.
            const Vec3 bitangent = Cross(normal, tangent);
            // The square root spreads the points evenly over the unit disk, which the next step
            // lifts onto the hemisphere. A draw of 0.25 gives r = 0.5 and a height of sqrt(0.75),
            // about 0.87. The radius is drawn before the angle; swapping them would change the
            // rays.
            const float r = std::sqrt(unit(random)), angle = 6.2831853f * unit(random);
            const Vec3 direction = Add(Add(Scale(tangent, r * std::cos(angle)), Scale(bitangent, r * std::sin(angle))),
                                       Scale(normal, std::sqrt(std::max(0.0f, 1.0f - r * r))));
            // With a scene size of 50 the search runs from 0.005 to 5; the near limit keeps the
            // ray from hitting the surface it starts on.
            rays.push_back({point.position, direction, 1e-4f * sceneSize, 0.1f * sceneSize});
        }
        return rays;
    }

    ShadowRays ShadowRaysTowards(const std::vector<SurfacePoint>& points, const LumivexTools::Vec3& light,
                                 float sceneSize)
    {
        ShadowRays shadow;
        shadow.rays.reserve(points.size());
        for (const SurfacePoint& point : points)
        {
            // The origin itself is moved here, so the near distance below can be 0.
            const Vec3 origin = Add(point.position, Scale(point.normal, 1e-4f * sceneSize));
            const Vec3 toLight = Sub(light, origin);
            const float distance = std::sqrt(Dot(toLight, toLight));
            // Adds 1 when the light lies behind the surface or in its plane. For the normal (0, 0,
            // 1) and toLight (0, 3, -4) the dot product is -4, so the ray counts.
            shadow.facingAway += Dot(toLight, point.normal) <= 0.0f;
            // The direction has unit length, so the far limit equal to the distance ends the
            // search at the light and geometry beyond it can't block.
            shadow.rays.push_back({origin, Scale(toLight, 1.0f / distance), 0.0f, distance});
        }
        return shadow;
    }

    std::vector<Lumivex::Ray> LibraryRays(const std::vector<LimitedRay>& rays)
    {
        std::vector<Lumivex::Ray> library(rays.size());
        // The library's ray puts the near distance between origin and direction, unlike
        // LimitedRay, so the fields are reordered.
        for (size_t i = 0; i < rays.size(); ++i)
            library[i] = {{rays[i].origin.x, rays[i].origin.y, rays[i].origin.z},
                          rays[i].nearDistance,
                          {rays[i].direction.x, rays[i].direction.y, rays[i].direction.z},
                          rays[i].farDistance};
        return library;
    }

    std::vector<Lumivex::Ray> LibraryRays(const std::vector<LumivexTools::HostRay>& rays, float nearDistance,
                                          float farDistance)
    {
        std::vector<LimitedRay> limited;
        limited.reserve(rays.size());
        for (const LumivexTools::HostRay& ray : rays)
            limited.push_back({ray.origin, ray.direction, nearDistance, farDistance});
        // Goes through LimitedRay so that the library's field order is written in one place only.
        return LibraryRays(limited);
    }
}
