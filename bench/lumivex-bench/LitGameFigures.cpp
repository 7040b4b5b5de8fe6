/*
 * Times the lit game frame against the same rays traced by Embree on the host. In each round the
 * primary hits come first, ShadowRaysOf turns them into occlusion rays, those are traced as
 * packets and then singly, and our own frame runs last. The order matters, because each step feeds
 * on the one before: hits[i] belongs to primary[i], and the triangle numbers in the hits index the
 * world's triangles. The tracer must therefore have been built over that same world, with its
 * triangles in the same order.
 */
#include "bench/lumivex-bench/LitGameFigures.h"

#include "bench/lumivex-bench/Timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace LumivexBench
{
    using LumivexTools::Vec3;

    namespace
    {
        Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
        Vec3 Add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
        Vec3 Scale(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
        float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
        Vec3 Cross(const Vec3& a, const Vec3& b)
        {
            return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        }

        // The shadow rays the kernel traces from each primary hit: towards
        // every light the face turned to the eye faces, within a point
        // light's radius, from just off the surface (the kernel's offset).
        std::vector<LimitedRay> ShadowRaysOf(const LumivexTools::LoadedModel& world,
                                             const std::vector<LumivexTools::HostRay>& primary,
                                             const std::vector<LimitedHit>& hits,
                                             const std::vector<LumivexCore::LightRecord>& lights)
        {
            // The reserved size is only a guess of half the lights per pixel; the vector grows
            // past it when more rays are needed.
            std::vector<LimitedRay> rays;
            rays.reserve(primary.size() * lights.size() / 2);
            for (std::size_t i = 0; i < primary.size(); ++i)
            {
                if (hits[i].triangle < 0)
                    continue;
                const auto& corners = world.triangles[std::size_t(hits[i].triangle)].positions;
                // The cross product's sign depends on the winding of the corners, so the normal is
                // turned against the ray below. Without that, the offset could push the origin
                // through the surface and the light test would pick the wrong side.
                Vec3 normal = Cross(Sub(corners[1], corners[0]), Sub(corners[2], corners[0]));
                normal = Scale(normal, 1.0f / std::sqrt(Dot(normal, normal)));
                if (Dot(normal, primary[i].direction) > 0.0f)
                    normal = Scale(normal, -1.0f);
                const float t = hits[i].distance;
                const Vec3 point = Add(primary[i].origin, Scale(primary[i].direction, t));
                // The offset grows with the coordinates and the distance, as float rounding does:
                // a point at (400, 82, -400) hit at t = 600 gives 1e-4 * (400 + 600) = 0.1.
                const float offset =
                    1e-4f * (std::max({std::fabs(point.x), std::fabs(point.y), std::fabs(point.z)}) + t);
                const Vec3 origin = Add(point, Scale(normal, offset));
                for (const LumivexCore::LightRecord& light : lights)
                {
                    Vec3 direction{light.direction.x, light.direction.y, light.direction.z};
                    float far = 1e30f;
                    // A position w above 0.5 marks a point light; otherwise the direction already
                    // points towards the light and the ray has practically no end.
                    if (light.position.w > 0.5f)
                    {
                        // Measured from the shifted origin, not the hit point, so direction and
                        // length fit the ray that is traced. A light exactly at its radius is
                        // already left out, and the ray stops one offset short of the light.
                        const Vec3 to = Sub({light.position.x, light.position.y, light.position.z}, origin);
                        const float distance = std::sqrt(Dot(to, to));
                        if (distance >= light.direction.w)
                            continue;
                        direction = Scale(to, 1.0f / distance);
                        far = distance - offset;
                    }
                    if (Dot(direction, normal) > 0.0f)
                        rays.push_back({origin, direction, 0.0f, far});
                }
            }
            return rays;
        }
    }

    // The list always holds five lights: the directional one first, then four of the eight fires,
    // nearest first.
    std::vector<LumivexCore::LightRecord> GameLights(const Vec3& eye)
    {
        // The squares add up to 0.1225 + 0.7225 + 0.16 = 1.005, so s is about 0.9975 and makes the
        // direction unit length.
        const float s = 1.0f / std::sqrt(0.35f * 0.35f + 0.85f * 0.85f + 0.40f * 0.40f);
        std::vector<LumivexCore::LightRecord> lights = {
            {{0, 0, 0, 0}, {-0.35f * s, 0.85f * s, 0.40f * s, 0}, {0.30f, 0.34f, 0.46f, 1}}};
        std::vector<Vec3> fires = {{-120, 66, -400}, {120, 66, -400}, {-400, 82, -400}, {400, 82, -400},
                                   {-400, 82, 400},  {400, 82, 400},  {-75, 56, -215},  {75, 56, -215}};
        // Squared distances sort the same as distances. For an eye at (0, 75, 0) the pair at z =
        // -215 comes first (52211), then the pair at x = ±120 (174481), and the corner fires drop
        // out.
        std::sort(fires.begin(), fires.end(), [&](const Vec3& a, const Vec3& b) {
            return Dot(Sub(a, eye), Sub(a, eye)) < Dot(Sub(b, eye), Sub(b, eye));
        });
        // The 320 in the direction's w is the radius ShadowRaysOf compares with; the 1 in the
        // position's w makes it a point light.
        for (std::size_t i = 0; i < 4; ++i)
            lights.push_back({{fires[i].x, fires[i].y, fires[i].z, 1}, {0, 0, 0, 320.0f}, {1.5f, 0.72f, 0.28f, 1}});
        return lights;
    }

    // With a null embree only our frames are timed and printed. Otherwise primary must hold
    // camera.width * camera.height rays in pixel order, as TraceFrame16 expects.
    void BenchLitGame(const std::function<void()>& litFrame, const EmbreeTracer* embree,
                      const LumivexTools::LoadedModel& world, const LumivexTools::PinholeCamera& camera,
                      const std::vector<LumivexTools::HostRay>& primary,
                      const std::vector<LumivexCore::LightRecord>& lights, int frames)
    {
        std::vector<LimitedHit> hits(primary.size());
        std::vector<double> ours, intersect16, make, occluded16, occluded1;
        std::size_t shadowRays = 0, shadowed = 0;
        litFrame(); // warm-up
        for (int f = 0; f < frames; ++f)
        {
            if (embree)
            {
                Stopwatch primaryWatch;
                embree->TraceFrame16(primary, camera.width, camera.height, true, hits.data());
                intersect16.push_back(primaryWatch.Milliseconds());
                Stopwatch makeWatch;
                const std::vector<LimitedRay> shadow = ShadowRaysOf(world, primary, hits, lights);
                make.push_back(makeWatch.Milliseconds());
                Stopwatch packets;
                // The blocked count is taken from the packet run; the single-ray run below traces
                // the same rays for its time alone.
                shadowed = embree->TraceLimited(shadow, true, true);
                occluded16.push_back(packets.Milliseconds());
                Stopwatch single;
                embree->TraceLimited(shadow, true, false);
                occluded1.push_back(single.Milliseconds());
                shadowRays = shadow.size();
            }
            Stopwatch watch;
            litFrame();
            ours.push_back(watch.Milliseconds());
        }
        std::printf("GeneratePrimary + Render, lit (moonlight and 4 braziers with shadows) %8.2f ms\n", Median(ours));
        if (!embree)
            return;
        // Embree's traces against ours; making the shadow rays (one host
        // thread here) is shown apart, as a tracer built for it would make
        // them where it shades
        const double packetFrame = Median(intersect16) + Median(occluded16);
        // Both totals share the primary time and are sums of medians, not medians of sums. The
        // printed ratio is Embree's time over ours, so 30 ms against 20 ms gives 1.50 and a value
        // above 1 means ours was quicker.
        const double singleFrame = Median(intersect16) + Median(occluded1);
        std::printf("  Embree on the same rays: rtcIntersect16 %.2f ms + rtcOccluded16 %.2f ms = %.2f ms (ratio %.2f); "
                    "with rtcOccluded1 %.2f ms = %.2f ms (ratio %.2f); %zu shadow rays (%.1f per pixel, %.0f%% "
                    "blocked), made on the host in %.2f ms besides\n",
                    Median(intersect16), Median(occluded16), packetFrame, packetFrame / Median(ours),
                    Median(occluded1), singleFrame, singleFrame / Median(ours), shadowRays,
                    double(shadowRays) / primary.size(), shadowRays ? 100.0 * double(shadowed) / shadowRays : 0.0,
                    Median(make));
    }
}
