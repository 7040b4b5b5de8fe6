/*
 * Measures one hierarchy over the generated field: build time, resident memory, and the speed of
 * camera and ambient-occlusion rays. RunSide turns a name into a call of RunOurs or RunEmbreeSide,
 * which go through the same stages: baseline memory, mesh, build, held memory, camera rays, then
 * occlusion rays started from the camera rays' hits. The memory figures belong to the whole
 * process and depend on where in that sequence they are read, so moving a reading changes what it
 * means. PointOf and Speed serve both sides, which keeps their rays and timings comparable.
 */
#include "bench/lumivex-scale/ScaleRuns.h"

#include "Lumivex/Lumivex.h"
#include "bench/lumivex-bench/QueryRays.h"
#include "bench/lumivex-bench/Timing.h"
#include "bench/lumivex-scale/ScaleMesh.h"
#include "bench/lumivex-scale/ScaleScenes.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace LumivexScale
{
    namespace
    {
        using LumivexTools::Vec3;

        // The second number in statm is the resident set in pages, hence the multiplication by the
        // page size. The result is 0 when the file can't be opened or parsed.
        double ResidentBytes()
        {
            long pages = 0, resident = 0;
            if (FILE* statm = std::fopen("/proc/self/statm", "r"))
            {
                if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
                    resident = 0;
                std::fclose(statm);
            }
            return double(resident) * double(sysconf(_SC_PAGESIZE));
        }

        // A high-water mark for the process's whole life: it never falls, so a reading covers
        // everything allocated and freed before it.
        double PeakResidentBytes()
        {
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            return double(usage.ru_maxrss) * 1024.0; // kilobytes on Linux
        }

        // Indices come three to a triangle and positions three floats to a vertex, so both lookups
        // multiply by 3.
        Vec3 Corner(const LumivexBench::IndexedMesh& mesh, std::size_t triangle, int corner)
        {
            const float* v = &mesh.vertices[3 * std::size_t(mesh.indices[3 * triangle + corner])];
            return {v[0], v[1], v[2]};
        }

        // The point where a ray meets a mesh triangle, with the unit normal on the side the ray
        // came from. Occlusion rays start from these points, so both sides must derive them in the
        // same way.
        LumivexBench::SurfacePoint PointOf(const LumivexBench::IndexedMesh& mesh, const LumivexTools::HostRay& ray,
                                           std::size_t triangle, float distance)
        {
            const Vec3 a = Corner(mesh, triangle, 0), b = Corner(mesh, triangle, 1), c = Corner(mesh, triangle, 2);
            const Vec3 e0{b.x - a.x, b.y - a.y, b.z - a.z}, e1{c.x - a.x, c.y - a.y, c.z - a.z};
            Vec3 n{e0.y * e1.z - e0.z * e1.y, e0.z * e1.x - e0.x * e1.z, e0.x * e1.y - e0.y * e1.x};
            const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            // A positive dot product means the normal points along the ray, away from its origin,
            // so it is turned round.
            const float facing = (n.x * ray.direction.x + n.y * ray.direction.y + n.z * ray.direction.z) > 0 ? -1 : 1;
            n = {facing * n.x / length, facing * n.y / length, facing * n.z / length};
            return {{ray.origin.x + distance * ray.direction.x, ray.origin.y + distance * ray.direction.y,
                     ray.origin.z + distance * ray.direction.z},
                    n};
        }

        // Median time of `frames` passes after a warm-up; returns million rays per second.
        template <class Pass> double Speed(std::size_t rays, int frames, Pass pass)
        {
            pass();
            std::vector<double> times;
            for (int f = 0; f < frames; ++f)
            {
                LumivexBench::Stopwatch watch;
                pass();
                times.push_back(watch.Milliseconds());
            }
            // Rays per millisecond divided by 1000 are millions per second: 307,200 rays in a
            // median of 100 ms give 3.07.
            return double(rays) / (LumivexBench::Median(times) * 1000.0);
        }

        // Measures one of our aggregates. config is the configuration file for type, and shape
        // decides how the mesh is split into nodes, so the three have to be chosen together, as
        // RunSide does.
        RunFigures RunOurs(Lumivex::Aggregate::Type type, const char* config, SceneShape shape,
                           const RunSettings& settings)
        {
            Lumivex::Context::Initialize(Lumivex::Context::CPU);
            RunFigures figures;
            {
                Lumivex::RayQuery query; // builds the trace program before the baseline
                figures.baselineBytes = ResidentBytes();
                const LumivexBench::IndexedMesh mesh = MakeHeightField(settings.triangles);
                figures.triangles = mesh.TriangleCount();

                LumivexBench::Stopwatch sceneWatch;
                // The scene's capacity counts vertices, three for each triangle.
                auto scene = std::make_unique<Lumivex::Scene>(int(3 * figures.triangles));
                const ScenePlacement placement(shape, mesh, *scene);
                figures.sceneMilliseconds = sceneWatch.Milliseconds();
                // Read before the aggregate exists; any later and the build's memory would be
                // counted as the scene's.
                figures.scenePeakBytes = PeakResidentBytes();

                LumivexBench::Stopwatch buildWatch;
                Lumivex::Aggregate aggregate(type, scene.get(), config);
                figures.buildMilliseconds = buildWatch.Milliseconds();
                // Read once the constructor has returned and before ray buffers are allocated, so
                // it shows what the structure and the scene keep, along with the mesh.
                figures.heldBytes = ResidentBytes();

                const std::vector<LumivexTools::HostRay> camera =
                    LumivexTools::PrimaryRays(FieldCamera(settings.width, settings.height));
                const std::vector<Lumivex::Ray> primary = LumivexBench::LibraryRays(camera, 0.0f, 1e30f);
                std::vector<Lumivex::Hit> hits(primary.size());
                // Each pass overwrites hits with the results of the same rays, so the last pass
                // leaves them ready for the occlusion rays below.
                figures.primaryMillionRaysPerSecond = Speed(primary.size(), settings.frames, [&] {
                    query.Intersect(&aggregate, primary.data(), hits.data(), int(primary.size()));
                });

                std::vector<LumivexBench::SurfacePoint> points;
                // hits[i] answers camera[i], and a negative triangle is a miss. The hit names a
                // node and a triangle within it, which placement turns back into the mesh's
                // numbering before the corners are looked up.
                for (std::size_t i = 0; i < hits.size(); ++i)
                    if (hits[i].triangle >= 0)
                        points.push_back(PointOf(mesh, camera[i], placement.MeshTriangle(hits[i].node, hits[i].triangle),
                                                 hits[i].distance));
                figures.primaryHitShare = double(points.size()) / double(hits.size());
                const std::vector<Lumivex::Ray> occlusion =
                    LumivexBench::LibraryRays(LumivexBench::AmbientOcclusionRays(points, kFieldSize));
                // The extra element keeps the array from being empty when no camera ray hit
                // anything.
                std::unique_ptr<bool[]> occluded(new bool[occlusion.size() + 1]);
                figures.occlusionMillionRaysPerSecond = Speed(occlusion.size(), settings.frames, [&] {
                    query.Occluded(&aggregate, occlusion.data(), occluded.get(), int(occlusion.size()));
                });
                // With no occlusion rays the divisor becomes 1, so the share is 0 rather than 0/0.
                figures.occludedShare =
                    double(std::count(occluded.get(), occluded.get() + occlusion.size(), true)) /
                    double(std::max<std::size_t>(occlusion.size(), 1));
                figures.peakBytes = PeakResidentBytes();
            }
            // The block above has closed, so the query, scene and aggregate are destroyed before
            // the context is released.
            Lumivex::Context::Release();
            return figures;
        }

        // The Embree counterpart of RunOurs. It reads the mesh without a scene of records, so
        // sceneMilliseconds and scenePeakBytes keep their 0.
        RunFigures RunEmbreeSide(LumivexBench::EmbreeQuality quality, const RunSettings& settings)
        {
            RunFigures figures;
            figures.baselineBytes = ResidentBytes();
            const LumivexBench::IndexedMesh mesh = MakeHeightField(settings.triangles);
            figures.triangles = mesh.TriangleCount();
            const LumivexBench::EmbreeTracer tracer(mesh, quality, settings.threads);
            figures.buildMilliseconds = tracer.BuildMilliseconds();
            figures.heldBytes = ResidentBytes();

            const std::vector<LumivexTools::HostRay> camera =
                LumivexTools::PrimaryRays(FieldCamera(settings.width, settings.height));
            std::vector<LumivexBench::LimitedRay> primary;
            for (const LumivexTools::HostRay& ray : camera)
                primary.push_back({ray.origin, ray.direction, 0.0f, 1e30f});
            std::vector<LumivexBench::LimitedHit> hits(primary.size());
            // The timed passes trace the camera's frame without handing back hits.
            figures.primaryMillionRaysPerSecond = Speed(camera.size(), settings.frames, [&] {
                tracer.TraceFrame16(camera, settings.width, settings.height, true);
            });
            // One untimed pass collects the hits that the occlusion rays start from, so storing
            // them doesn't count against the speed above.
            tracer.TraceLimited(primary, false, true, hits.data());

            std::vector<LumivexBench::SurfacePoint> points;
            for (std::size_t i = 0; i < hits.size(); ++i)
                if (hits[i].triangle >= 0)
                    points.push_back(PointOf(mesh, camera[i], std::size_t(hits[i].triangle), hits[i].distance));
            figures.primaryHitShare = double(points.size()) / double(hits.size());
            const std::vector<LumivexBench::LimitedRay> occlusion =
                LumivexBench::AmbientOcclusionRays(points, kFieldSize);
            std::size_t occluded = 0;
            // Assigned on each pass rather than added up, so occluded ends as the count of a
            // single pass.
            figures.occlusionMillionRaysPerSecond = Speed(occlusion.size(), settings.frames, [&] {
                occluded = tracer.TraceLimited(occlusion, true, true);
            });
            figures.occludedShare = double(occluded) / double(std::max<std::size_t>(occlusion.size(), 1));
            figures.peakBytes = PeakResidentBytes();
            return figures;
        }
    }

    // Both multilevel kinds use the same aggregate and configuration and differ only in how the
    // scene is cut up. The names are compared exactly, and an unknown one throws before anything
    // is built.
    RunFigures RunSide(const std::string& kind, const RunSettings& settings)
    {
        if (kind == "bvh")
            return RunOurs(Lumivex::Aggregate::Bounding, "Bounding.conf", SceneShape::Pieces, settings);
        if (kind == "kd")
            return RunOurs(Lumivex::Aggregate::Spatial, "Spatial.conf", SceneShape::Pieces, settings);
        if (kind == "multilevel-node")
            return RunOurs(Lumivex::Aggregate::MultiLevel, "MultiBVH.conf", SceneShape::OneNode, settings);
        if (kind == "multilevel-tiles")
            return RunOurs(Lumivex::Aggregate::MultiLevel, "MultiBVH.conf", SceneShape::Tiles, settings);
        if (kind == "embree-medium")
            return RunEmbreeSide(LumivexBench::EmbreeQuality::Medium, settings);
        if (kind == "embree-high")
            return RunEmbreeSide(LumivexBench::EmbreeQuality::High, settings);
        throw std::invalid_argument("unknown side \"" + kind +
                                    "\" (bvh, kd, multilevel-node, multilevel-tiles, embree-medium, embree-high)");
    }
}
