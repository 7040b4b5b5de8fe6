/*
 * Generates short random rays from the surfaces a camera sees and compares how fast the library
 * and the reference tracer answer them. The primary rays are first traced through the aggregate
 * itself, and each hit yields one new ray. That single list then feeds all the timed queries, in
 * the library's ray format and in the reference's. Times are collected per query form over
 * interleaved frames, reduced to medians and printed as rates and ratios. Hit counts from both
 * kinds of query serve as a cross-check at the end.
 */
#include "bench/lumivex-bench/QueryFigures.h"

#include "bench/lumivex-bench/Timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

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
        // Divides by the length, so the argument must not be a zero vector.
        Vec3 Unit(Vec3 a) { return Scale(a, 1.0f / std::sqrt(Dot(a, a))); }

        // One cosine-weighted direction over the hit surface of every primary
        // ray that hits, from a point just off it.
        std::vector<LimitedRay> AmbientOcclusionRays(Lumivex::Aggregate& aggregate,
                                                     const LumivexTools::LoadedModel& model,
                                                     const LumivexTools::PinholeCamera& camera)
        {
            const std::vector<LumivexTools::HostRay> primary = LumivexTools::PrimaryRays(camera);
            std::vector<Lumivex::Ray> rays(primary.size());
            for (size_t i = 0; i < primary.size(); ++i)
                rays[i] = {{primary[i].origin.x, primary[i].origin.y, primary[i].origin.z},
                           0.0f,
                           {primary[i].direction.x, primary[i].direction.y, primary[i].direction.z},
                           1e30f};
            std::vector<Lumivex::Hit> hits(rays.size());
            Lumivex::RayQuery query;
            query.Intersect(&aggregate, rays.data(), hits.data(), int(rays.size()));

            const float size = std::sqrt(Dot(Sub(model.boundsMax, model.boundsMin), Sub(model.boundsMax, model.boundsMin)));
            // The fixed seed repeats the same random sequence in each run, so runs over the same
            // hits measure the same rays.
            std::mt19937 random(7);
            std::uniform_real_distribution<float> unit(0.0f, 1.0f);
            std::vector<LimitedRay> occlusion;
            for (size_t i = 0; i < hits.size(); ++i)
            {
                if (hits[i].triangle < 0)
                    continue;
                // The hit's triangle number indexes the model directly, which works only while the
                // scene's triangles are the model's, in the same order.
                const auto& corners = model.triangles[size_t(hits[i].triangle)].positions;
                Vec3 normal = Unit(Cross(Sub(corners[1], corners[0]), Sub(corners[2], corners[0])));
                // The winding may point the normal either way; flipping it against the incoming
                // ray puts the new ray on the side the camera sees.
                if (Dot(normal, primary[i].direction) > 0.0f)
                    normal = Scale(normal, -1.0f);
                // Picks an axis that cannot be parallel to the normal, as the cross product would
                // then vanish. If |x| is above 0.5, |y| is at most 0.87, so the y axis is usable.
                const Vec3 helper = std::fabs(normal.x) > 0.5f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
                const Vec3 tangent = Unit(Cross(helper, normal));
                const Vec3 bitangent = Cross(normal, tangent);
                // The square root spreads points evenly over the unit disk, and lifting them to
                // the hemisphere gives the cosine weighting. A random value of 0.36 gives r = 0.6
                // and a height of 0.8, so the direction has length 1. The max below guards against
                // a slightly negative value from rounding.
                const float r = std::sqrt(unit(random)), angle = 6.2831853f * unit(random);
                const Vec3 direction = Add(Add(Scale(tangent, r * std::cos(angle)), Scale(bitangent, r * std::sin(angle))),
                                           Scale(normal, std::sqrt(std::max(0.0f, 1.0f - r * r))));
                const Vec3 point = Add(primary[i].origin, Scale(primary[i].direction, hits[i].distance));
                // The near limit, not the point, keeps the ray off its own surface. Both limits
                // scale with the bounding box diagonal: a size of 10 gives 0.001 to 1.
                occlusion.push_back({point, direction, 1e-4f * size, 0.1f * size});
            }
            return occlusion;
        }
    }

    void BenchQueries(Lumivex::Aggregate& aggregate, const LumivexTools::LoadedModel& model,
                      const LumivexTools::PinholeCamera& camera, int frames, const EmbreeTracer* reference)
    {
        const std::vector<LimitedRay> rays = AmbientOcclusionRays(aggregate, model, camera);
        std::vector<Lumivex::Ray> ours(rays.size());
        for (size_t i = 0; i < rays.size(); ++i)
            ours[i] = {{rays[i].origin.x, rays[i].origin.y, rays[i].origin.z},
                       rays[i].nearDistance,
                       {rays[i].direction.x, rays[i].direction.y, rays[i].direction.z},
                       rays[i].farDistance};
        std::vector<Lumivex::Hit> hits(ours.size());
        // A plain array, because std::vector<bool> packs its bits and cannot provide the bool
        // pointer that Occluded takes.
        std::unique_ptr<bool[]> occluded(new bool[ours.size()]);
        Lumivex::RayQuery query;

        // Each of our frames follows one frame of each of Embree's forms, so
        // that all of them see the same load.
        std::vector<double> closest, blocked, embree1, embree16, occluded1, occluded16;
        size_t ourHits = 0, ourOccluded = 0, embreeHits = 0;
        // The loop makes frames + 1 passes, so the hit buffers are filled even when frames is 0.
        for (int f = 0; f <= frames; ++f) // frame 0 warms up
        {
            auto time = [f](std::vector<double>& into, auto&& trace) {
                Stopwatch watch;
                trace();
                // Every trace runs, but the warm-up pass is not recorded.
                if (f > 0)
                    into.push_back(watch.Milliseconds());
            };
            if (reference)
            {
                time(embree1, [&] { embreeHits = reference->TraceLimited(rays, false, false); });
                time(embree16, [&] { reference->TraceLimited(rays, false, true); });
                time(occluded1, [&] { reference->TraceLimited(rays, true, false); });
                time(occluded16, [&] { reference->TraceLimited(rays, true, true); });
            }
            time(closest, [&] { query.Intersect(&aggregate, ours.data(), hits.data(), int(ours.size())); });
            time(blocked, [&] { query.Occluded(&aggregate, ours.data(), occluded.get(), int(ours.size())); });
        }
        // Counts the results of the last pass, outside the timed spans.
        for (size_t i = 0; i < ours.size(); ++i)
        {
            ourHits += hits[i].triangle >= 0;
            ourOccluded += occluded[i];
        }
        // Rays per millisecond divided by 1000 are millions per second: 250,000 rays in 5 ms give
        // 50. An empty list, as for a skipped reference, gives 0.
        auto rate = [&](const std::vector<double>& ms) { return ms.empty() ? 0.0 : ours.size() / Median(ms) / 1000.0; };
        std::printf("ray queries: %zu ambient-occlusion rays from the primary hits (%.0f%% blocked; Embree %.0f%%)\n",
                    ours.size(), 100.0 * double(ourHits) / double(ours.size()),
                    reference ? 100.0 * double(embreeHits) / double(ours.size()) : 0.0);
        std::printf("%-22s %9s %9s %7s %9s %7s\n", "MRays/s", "ours", "Embree1", "ratio", "Embree16", "ratio");
        auto line = [&](const char* name, const std::vector<double>& ourMs, const std::vector<double>& single,
                        const std::vector<double>& packet) {
            // Above 1 means the library is faster; 0 stands for no reference figure, which also
            // avoids dividing by zero.
            auto ratio = [&](const std::vector<double>& ms) { return rate(ms) > 0 ? rate(ourMs) / rate(ms) : 0.0; };
            std::printf("%-22s %9.2f %9.2f %7.2f %9.2f %7.2f\n", name, rate(ourMs), rate(single), ratio(single),
                        rate(packet), ratio(packet));
        };
        line("closest hit", closest, embree1, embree16);
        line("occlusion", blocked, occluded1, occluded16);
        // A ray is blocked exactly when it has a closest hit within its limits, so the two counts
        // should agree. A difference is printed but does not stop the run.
        if (ourOccluded != ourHits)
            std::printf("  (occlusion found %zu rays blocked, closest hit %zu)\n", ourOccluded, ourHits);
        std::fflush(stdout);
    }
}
