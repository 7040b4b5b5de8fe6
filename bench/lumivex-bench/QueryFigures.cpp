/*
 * Compares the library's ray queries with Embree on three sets of work: closest hits and occlusion
 * over the same ambient-occlusion rays, and occlusion over shadow rays. Each entry of the query
 * table carries its rays in both forms and collects its timings and hit counts while the frames
 * loop over the table. Afterwards the medians become rates and ratios, and an untimed pass adds
 * the work per ray.
 */
#include "bench/lumivex-bench/QueryFigures.h"

#include "bench/lumivex-bench/Timing.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace LumivexBench
{
    namespace
    {
        // One query over one set of rays, ours and Embree's two forms.
        struct Query
        {
            const char* name;
            // A reference, so the ray vector must outlive the query; two queries share the ambient
            // rays this way.
            const std::vector<LimitedRay>& rays;
            bool occlusion; // else closest hits
            // Converted once at construction, outside the timing. Members are initialized in
            // declaration order, so rays has to stay above this one.
            std::vector<Lumivex::Ray> ours = LibraryRays(rays);
            std::vector<double> ourMs{}, embree1Ms{}, embree16Ms{};
            size_t ourHits = 0, embreeHits = 0;
        };

        // An empty whole gives 0 rather than a division by zero.
        double Percent(size_t part, size_t whole) { return whole ? 100.0 * double(part) / double(whole) : 0.0; }
    }

    void BenchQueries(Lumivex::Aggregate& aggregate, const std::vector<SurfacePoint>& points, float sceneSize,
                      const LumivexTools::Vec3& light, int frames, const EmbreeTracer* reference, QueryWork& work)
    {
        const std::vector<LimitedRay> ambient = AmbientOcclusionRays(points, sceneSize);
        const ShadowRays shadow = ShadowRaysTowards(points, light, sceneSize);
        Query queries[] = {{"closest hit", ambient, false}, {"occlusion", ambient, true},
                           {"shadow rays", shadow.rays, true}};
        Lumivex::RayQuery ours;
        // Both ray sets hold one ray per point, so buffers of this size fit each query.
        std::vector<Lumivex::Hit> hits(points.size());
        // A plain array, because std::vector<bool> packs its bits and can't hand out a bool
        // pointer.
        std::unique_ptr<bool[]> occluded(new bool[points.size()]);

        // Each of our frames follows one frame of each of Embree's forms over
        // the same rays, so that all of them see the same load.
        for (int f = 0; f <= frames; ++f) // frame 0 warms up
            for (Query& query : queries)
            {
                // Runs the trace in every frame but records its time only after the warm-up.
                auto time = [f](std::vector<double>& into, auto&& trace) {
                    Stopwatch watch;
                    trace();
                    if (f > 0)
                        into.push_back(watch.Milliseconds());
                };
                if (reference)
                {
                    time(query.embree1Ms,
                         [&] { query.embreeHits = reference->TraceLimited(query.rays, query.occlusion, false); });
                    // The hit count of this form is dropped; the printed Embree hits come from the
                    // one-ray form.
                    time(query.embree16Ms, [&] { reference->TraceLimited(query.rays, query.occlusion, true); });
                }
                const int count = int(query.ours.size());
                if (query.occlusion)
                    time(query.ourMs, [&] { ours.Occluded(&aggregate, query.ours.data(), occluded.get(), count); });
                else
                    time(query.ourMs, [&] { ours.Intersect(&aggregate, query.ours.data(), hits.data(), count); });
                // Hits are counted in the last frame only and outside the timed call. It has to
                // happen before the next query, which may overwrite the shared result buffers.
                if (f == frames)
                {
                    query.ourHits = 0;
                    for (int i = 0; i < count; ++i)
                        query.ourHits += query.occlusion ? occluded[size_t(i)] : hits[size_t(i)].triangle >= 0;
                }
            }

        std::printf("ray queries from the %zu primary hits: ambient-occlusion rays (a random direction over the "
                    "surface, reaching 0.1 of the scene's size), shadow rays towards the light at (%g, %g, %g) "
                    "(%.1f%% from surfaces facing away from it)\n",
                    points.size(), light.x, light.y, light.z, Percent(shadow.facingAway, points.size()));
        std::printf("%-22s %9s %9s %7s %9s %7s %7s %7s\n", "MRays/s", "ours", "Embree1", "ratio", "Embree16", "ratio",
                    "hits", "Em.hits");
        // Points stand for rays, one each: 1,000,000 rays in a median of 20 ms give 1,000,000 / 20
        // / 1000 = 50 MRays/s. No timings, as without a reference, give 0.
        auto rate = [&](const std::vector<double>& ms) {
            return ms.empty() ? 0.0 : double(points.size()) / Median(ms) / 1000.0;
        };
        for (const Query& query : queries)
        {
            // Ours over theirs, or 0 when there is no Embree rate to divide by.
            auto ratio = [&](const std::vector<double>& ms) {
                return rate(ms) > 0 ? rate(query.ourMs) / rate(ms) : 0.0;
            };
            char embreeHits[16] = "-";
            if (reference)
                std::snprintf(embreeHits, sizeof embreeHits, "%.1f%%", Percent(query.embreeHits, points.size()));
            std::printf("%-22s %9.2f %9.2f %7.2f %9.2f %7.2f %6.1f%% %7s\n", query.name, rate(query.ourMs),
                        rate(query.embree1Ms), ratio(query.embree1Ms), rate(query.embree16Ms),
                        ratio(query.embree16Ms), Percent(query.ourHits, points.size()), embreeHits);
            // Counted after all the timed frames, so the counting can't disturb them.
            PrintWorkPerRay(work.Count(query.rays, query.occlusion));
        }
        // The first two queries trace the same rays, so a ray blocked in one should hit in the
        // other; a differing total is reported.
        if (queries[0].ourHits != queries[1].ourHits)
            std::printf("  (occlusion found %zu rays blocked, closest hit %zu)\n", queries[1].ourHits,
                        queries[0].ourHits);
        std::fflush(stdout);
    }
}
