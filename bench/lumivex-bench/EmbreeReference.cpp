/*
 * Builds an Embree scene from a triangle model or an indexed mesh and measures how fast the CPU
 * traces rays through it. A tracer opens a device, fills and commits a scene, and keeps both until
 * it is destroyed; tracing needs the committed scene and only reads it. The trace functions share
 * one pattern: threads claim work from an atomic counter, count hits locally and add them to a
 * common total at the end. Rays go to Embree singly or in packets of 16, where a mask switches off
 * lanes without a ray. The benchmark run at the end builds once, traces an untimed frame and then
 * times the requested number of frames.
 */
#include "bench/lumivex-bench/EmbreeReference.h"

#include "bench/lumivex-bench/Timing.h"

#include <embree3/rtcore.h>

#include <atomic>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>

namespace LumivexBench
{
    namespace
    {
        // Embree keeps an error until it is queried, and the query clears it. One check after the
        // commit therefore also reports errors that earlier calls on this thread left behind.
        void ThrowOnError(RTCDevice device, const char* what)
        {
            const RTCError error = rtcGetDeviceError(device);
            if (error != RTC_ERROR_NONE)
                throw std::runtime_error(std::string("Embree failed while ") + what + " (error " +
                                         std::to_string(static_cast<int>(error)) + ")");
        }

        // Gives each triangle three vertices of its own, so corners at the same position are not
        // shared. The data is copied into buffers owned by Embree, and the model is not needed
        // once the scene is built.
        RTCScene BuildScene(RTCDevice device, const LumivexTools::LoadedModel& model, EmbreeQuality quality)
        {
            RTCScene scene = rtcNewScene(device);
            rtcSetSceneBuildQuality(scene, quality == EmbreeQuality::High ? RTC_BUILD_QUALITY_HIGH
                                                                          : RTC_BUILD_QUALITY_MEDIUM);
            RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
            rtcSetGeometryBuildQuality(geometry, quality == EmbreeQuality::High ? RTC_BUILD_QUALITY_HIGH
                                                                                : RTC_BUILD_QUALITY_MEDIUM);
            const std::size_t count = model.triangles.size();
            auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(
                geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), 3 * count));
            auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
                geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), count));
            for (std::size_t t = 0; t < count; ++t)
                for (int c = 0; c < 3; ++c)
                {
                    // Corner 1 of triangle 2 is vertex 3 * 2 + 1 = 7, and its coordinates start at
                    // 9 * 2 + 3 * 1 = 21, which is 3 * 7.
                    const LumivexTools::Vec3& p = model.triangles[t].positions[c];
                    vertices[9 * t + 3 * c + 0] = p.x;
                    vertices[9 * t + 3 * c + 1] = p.y;
                    vertices[9 * t + 3 * c + 2] = p.z;
                    indices[3 * t + c] = static_cast<unsigned>(3 * t + c);
                }
            // A geometry has to be committed after its buffers are filled and before its scene is
            // committed, or the scene would not take up the changes.
            rtcCommitGeometry(geometry);
            rtcAttachGeometry(scene, geometry);
            // Attaching gave the scene its own reference, so dropping this one leaves the geometry
            // alive for as long as the scene holds it.
            rtcReleaseGeometry(geometry);
            return scene;
        }

        // Embree reads the mesh's own arrays here instead of a copy. They must neither be freed
        // nor reallocated while the scene is in use.
        RTCScene BuildSharedScene(RTCDevice device, const IndexedMesh& mesh, EmbreeQuality quality)
        {
            RTCScene scene = rtcNewScene(device);
            const RTCBuildQuality level = quality == EmbreeQuality::High ? RTC_BUILD_QUALITY_HIGH
                                                                         : RTC_BUILD_QUALITY_MEDIUM;
            rtcSetSceneBuildQuality(scene, level);
            RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
            rtcSetGeometryBuildQuality(geometry, level);
            // The last float counts as padding: 13 floats give (13 - 1) / 3 = 4 vertices. Embree
            // may load a vertex as 16 bytes, so a shared vertex buffer needs four readable bytes
            // behind its last position.
            rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, mesh.vertices.data(), 0,
                                       3 * sizeof(float), (mesh.vertices.size() - 1) / 3);
            rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, mesh.indices.data(), 0,
                                       3 * sizeof(unsigned), mesh.TriangleCount());
            rtcCommitGeometry(geometry);
            rtcAttachGeometry(scene, geometry);
            rtcReleaseGeometry(geometry);
            return scene;
        }

        // Lane `lane` of a 16-wide query: a ray searched from nearDistance to farDistance.
        void SetLane(RTCRayHit16& query, int lane, const LumivexTools::Vec3& origin,
                     const LumivexTools::Vec3& direction, float nearDistance, float farDistance)
        {
            query.ray.org_x[lane] = origin.x;
            query.ray.org_y[lane] = origin.y;
            query.ray.org_z[lane] = origin.z;
            query.ray.dir_x[lane] = direction.x;
            query.ray.dir_y[lane] = direction.y;
            query.ray.dir_z[lane] = direction.z;
            query.ray.tnear[lane] = nearDistance;
            query.ray.tfar[lane] = farDistance;
            // All mask bits are set so that no geometry is excluded by its mask.
            query.ray.mask[lane] = ~0u;
            // Embree writes the hit fields only when it finds something, so this preset value is
            // what later identifies a miss. It has to be set again for each query.
            query.hit.geomID[lane] = RTC_INVALID_GEOMETRY_ID;
        }

        // The part of lane `lane` of a 16-wide hit that callers read.
        RTCHit LaneHit(const RTCHit16& hit, int lane)
        {
            // The normal and instance fields stay zero; a caller that needs them has to copy them
            // here as well.
            RTCHit one{};
            one.u = hit.u[lane], one.v = hit.v[lane];
            one.primID = hit.primID[lane], one.geomID = hit.geomID[lane];
            return one;
        }

        // Runs the worker on threads - 1 new threads and on the calling one, so a count of 1 or
        // less starts none. Each new thread gets a copy of the worker, but the lambdas passed in
        // capture by reference, so the copies still share their counters. Joining before the
        // return keeps those captured locals alive long enough and makes the totals complete.
        template <typename Work> void RunOnThreads(Work& worker, int threads)
        {
            std::vector<std::thread> pool;
            for (int t = 1; t < threads; ++t)
                pool.emplace_back(worker);
            worker();
            for (std::thread& thread : pool)
                thread.join();
        }

        // Chunks of rays are handed out one at a time so both threads finish together.
        std::size_t TraceRays(RTCScene scene, const std::vector<LumivexTools::HostRay>& rays, int threads)
        {
            constexpr std::size_t kRaysPerChunk = 256;
            std::atomic<std::size_t> nextChunk{0};
            std::atomic<std::size_t> hits{0};
            auto worker = [&]() {
                RTCIntersectContext context;
                rtcInitIntersectContext(&context);
                // A local count avoids contention on the shared atomic for each ray; it is added
                // once when the thread runs out of work.
                std::size_t localHits = 0;
                for (;;)
                {
                    // fetch_add gives each chunk to exactly one thread. For 600 rays the chunks
                    // start at 0, 256 and 512, the last one ends at 600, and a thread that draws
                    // 768 or more stops.
                    const std::size_t first = nextChunk.fetch_add(1) * kRaysPerChunk;
                    if (first >= rays.size())
                        break;
                    const std::size_t last = std::min(first + kRaysPerChunk, rays.size());
                    for (std::size_t i = first; i < last; ++i)
                    {
                        RTCRayHit query{};
                        query.ray.org_x = rays[i].origin.x;
                        query.ray.org_y = rays[i].origin.y;
                        query.ray.org_z = rays[i].origin.z;
                        query.ray.dir_x = rays[i].direction.x;
                        query.ray.dir_y = rays[i].direction.y;
                        query.ray.dir_z = rays[i].direction.z;
                        query.ray.tnear = 0.0f;
                        query.ray.tfar = std::numeric_limits<float>::infinity();
                        query.ray.mask = ~0u;
                        query.hit.geomID = RTC_INVALID_GEOMETRY_ID;
                        rtcIntersect1(scene, &context, &query);
                        localHits += query.hit.geomID != RTC_INVALID_GEOMETRY_ID;
                    }
                }
                hits += localHits;
            };
            RunOnThreads(worker, threads);
            return hits;
        }

        // Rows of 4 x 4 tiles handed out one at a time, 16 rays per rtcIntersect16.
        std::size_t TraceTiles16(RTCScene scene, const std::vector<LumivexTools::HostRay>& rays, int width,
                                 int height, bool coherent, int threads, LimitedHit* results)
        {
            // Rounding up covers ragged edges: a width of 10 gives (10 + 3) / 4 = 3 tiles, and
            // columns 10 and 11 of the last one are masked off.
            const int tilesX = (width + 3) / 4, tileRows = (height + 3) / 4;
            std::atomic<int> nextRow{0};
            std::atomic<std::size_t> hits{0};
            auto worker = [&]() {
                RTCIntersectContext context;
                rtcInitIntersectContext(&context); // incoherent by default
                if (coherent)
                    context.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;
                std::size_t localHits = 0;
                for (int row = nextRow.fetch_add(1); row < tileRows; row = nextRow.fetch_add(1))
                    for (int tile = 0; tile < tilesX; ++tile)
                    {
                        // The 16-wide Embree calls require both the mask and the query to be
                        // aligned to 64 bytes.
                        alignas(64) int valid[16];
                        alignas(64) RTCRayHit16 query{};
                        for (int lane = 0; lane < 16; ++lane)
                        {
                            // Lanes run through the tile row by row: lane 6 of tile 2 in tile row
                            // 1 is pixel x = 8 + 2 = 10, y = 4 + 1 = 5.
                            const int x = 4 * tile + lane % 4, y = 4 * row + lane / 4;
                            // Embree traces lanes marked -1 and ignores those marked 0.
                            valid[lane] = x < width && y < height ? -1 : 0;
                            // A masked lane borrows ray 0 only to keep the index inside the array;
                            // its result is not read.
                            const LumivexTools::HostRay& ray = rays[std::size_t(valid[lane] ? y * width + x : 0)];
                            SetLane(query, lane, ray.origin, ray.direction, 0.0f,
                                    std::numeric_limits<float>::infinity());
                        }
                        rtcIntersect16(valid, scene, &context, &query);
                        for (int lane = 0; lane < 16; ++lane)
                        {
                            const bool hit = query.hit.geomID[lane] != RTC_INVALID_GEOMETRY_ID;
                            localHits += valid[lane] && hit;
                            // Results use the same row-major pixel index as the rays. Since each
                            // tile row belongs to one thread, no two threads write the same
                            // element and no lock is needed.
                            if (results && valid[lane])
                                results[std::size_t((4 * row + lane / 4) * width + 4 * tile + lane % 4)] =
                                    hit ? LimitedHit{query.ray.tfar[lane], query.hit.u[lane], query.hit.v[lane],
                                                     int(query.hit.primID[lane])}
                                        : LimitedHit{std::numeric_limits<float>::infinity(), 0.0f, 0.0f, -1};
                        }
                    }
                hits += localHits;
            };
            RunOnThreads(worker, threads);
            return hits;
        }

        // Chunks of 256 rays handed out one at a time, traced one by one or 16 at
        // once; what each ray hit goes to results when it is not null.
        std::size_t TraceLimitedRays(RTCScene scene, const std::vector<LimitedRay>& rays, bool occlusion,
                                     bool packets, int threads, LimitedHit* results)
        {
            // Stores what ray i hit and returns whether it hit, so the caller can add the result
            // to its count. A miss is stored as an infinite distance with triangle -1, the same
            // form the tile trace uses.
            auto closest = [results](std::size_t i, const RTCHit& hit, float distance) {
                if (results)
                    results[i] = hit.geomID == RTC_INVALID_GEOMETRY_ID
                                  ? LimitedHit{std::numeric_limits<float>::infinity(), 0.0f, 0.0f, -1}
                                  : LimitedHit{distance, hit.u, hit.v, int(hit.primID)};
                return hit.geomID != RTC_INVALID_GEOMETRY_ID;
            };
            // An occlusion query names no triangle, so the last field is only a flag here: 0 for
            // blocked, -1 for free. The sign of tfar decides, which requires that rays come in
            // with a far distance that is not negative.
            auto blocked = [results](std::size_t i, float far) { // Embree sets tfar to -inf on a hit
                if (results)
                    results[i] = {0.0f, 0.0f, 0.0f, far < 0.0f ? 0 : -1};
                return far < 0.0f;
            };
            constexpr std::size_t kRaysPerChunk = 256;
            std::atomic<std::size_t> nextChunk{0};
            std::atomic<std::size_t> hits{0};
            auto worker = [&]() {
                RTCIntersectContext context;
                rtcInitIntersectContext(&context);
                std::size_t localHits = 0;
                for (std::size_t first = nextChunk.fetch_add(1) * kRaysPerChunk; first < rays.size();
                     first = nextChunk.fetch_add(1) * kRaysPerChunk)
                {
                    const std::size_t last = std::min(first + kRaysPerChunk, rays.size());
                    // A full chunk of 256 splits into 16 whole packets, so only the final chunk
                    // can have masked lanes. With 600 rays it holds 88, which makes five full
                    // packets and one with 8 rays.
                    for (std::size_t i = first; i < last; i += packets ? 16 : 1)
                    {
                        if (!packets)
                        {
                            RTCRayHit query{};
                            query.ray.org_x = rays[i].origin.x, query.ray.org_y = rays[i].origin.y;
                            query.ray.org_z = rays[i].origin.z;
                            query.ray.dir_x = rays[i].direction.x, query.ray.dir_y = rays[i].direction.y;
                            query.ray.dir_z = rays[i].direction.z;
                            // Only triangles between these two distances count, so a surface
                            // behind the far distance is reported as a miss.
                            query.ray.tnear = rays[i].nearDistance;
                            query.ray.tfar = rays[i].farDistance;
                            query.ray.mask = ~0u;
                            query.hit.geomID = RTC_INVALID_GEOMETRY_ID;
                            if (occlusion)
                            {
                                // The occlusion call takes just the ray part and may stop at
                                // whichever hit it finds first. It leaves query.hit untouched, so
                                // geomID could not tell the outcome.
                                rtcOccluded1(scene, &context, &query.ray);
                                localHits += blocked(i, query.ray.tfar);
                            }
                            else
                            {
                                rtcIntersect1(scene, &context, &query);
                                localHits += closest(i, query.hit, query.ray.tfar);
                            }
                            continue;
                        }
                        alignas(64) int valid[16];
                        alignas(64) RTCRayHit16 query{};
                        for (int lane = 0; lane < 16; ++lane)
                        {
                            valid[lane] = i + lane < last ? -1 : 0;
                            // A masked lane repeats the packet's first ray, which always exists
                            // because i is below last.
                            const LimitedRay& ray = rays[valid[lane] ? i + lane : i];
                            SetLane(query, lane, ray.origin, ray.direction, ray.nearDistance, ray.farDistance);
                        }
                        if (occlusion)
                        {
                            rtcOccluded16(valid, scene, &context, &query.ray);
                            // The mask has to be tested first, because blocked() also writes its
                            // result. For a masked lane, i + lane is past the last ray and the
                            // write would land outside the results. The closest-hit loop below
                            // depends on the same order.
                            for (int lane = 0; lane < 16; ++lane)
                                localHits += valid[lane] && blocked(i + lane, query.ray.tfar[lane]);
                        }
                        else
                        {
                            rtcIntersect16(valid, scene, &context, &query);
                            for (int lane = 0; lane < 16; ++lane)
                                localHits += valid[lane] && closest(i + lane, LaneHit(query.hit, lane), query.ray.tfar[lane]);
                        }
                    }
                }
                hits += localHits;
            };
            RunOnThreads(worker, threads);
            return hits;
        }
    }

    // Opens the device, lets makeScene describe the geometry and commits the scene. Both handles
    // are kept as members for the trace methods and the destructor.
    template <class MakeScene> void EmbreeTracer::OpenAndBuild(MakeScene makeScene)
    {
        // Limits the threads Embree uses for building; the tracing threads are started separately
        // with the same count.
        const std::string config = "threads=" + std::to_string(mThreads);
        RTCDevice device = rtcNewDevice(config.c_str());
        if (device == nullptr)
            throw std::runtime_error("Embree device could not be created");
        mDevice = device;
        // The clock starts after the device is open, so the build time covers filling or sharing
        // the buffers and the commit, but not Embree's start-up.
        Stopwatch build;
        RTCScene scene = makeScene(mDevice);
        mScene = scene;
        // The acceleration structure is built in this call, and the scene must not be traced
        // before it returns.
        rtcCommitScene(scene);
        mBuildMilliseconds = build.Milliseconds();
        ThrowOnError(device, "building the scene");
    }

    EmbreeTracer::EmbreeTracer(const LumivexTools::LoadedModel& model, EmbreeQuality quality, int threads)
        : mThreads(threads)
    {
        OpenAndBuild([&](void* device) { return BuildScene(static_cast<RTCDevice>(device), model, quality); });
    }

    // The mesh is referenced, not copied, so it has to outlive the tracer.
    EmbreeTracer::EmbreeTracer(const IndexedMesh& mesh, EmbreeQuality quality, int threads) : mThreads(threads)
    {
        OpenAndBuild([&](void* device) { return BuildSharedScene(static_cast<RTCDevice>(device), mesh, quality); });
    }

    EmbreeTracer::~EmbreeTracer()
    {
        // The scene was created from the device, so its reference is given up first.
        if (mScene != nullptr)
            rtcReleaseScene(static_cast<RTCScene>(mScene));
        rtcReleaseDevice(static_cast<RTCDevice>(mDevice));
    }

    std::size_t EmbreeTracer::TraceFrame(const std::vector<LumivexTools::HostRay>& rays) const
    {
        return TraceRays(static_cast<RTCScene>(mScene), rays, mThreads);
    }

    // The rays must hold width * height entries in row order. When hits is not null, it needs room
    // for as many results.
    std::size_t EmbreeTracer::TraceFrame16(const std::vector<LumivexTools::HostRay>& rays, int width, int height,
                                           bool coherent, LimitedHit* hits) const
    {
        return TraceTiles16(static_cast<RTCScene>(mScene), rays, width, height, coherent, mThreads, hits);
    }

    // When hits is not null, it must have room for one result per ray, stored in the order of the
    // rays.
    std::size_t EmbreeTracer::TraceLimited(const std::vector<LimitedRay>& rays, bool occlusion, bool packets,
                                           LimitedHit* hits) const
    {
        return TraceLimitedRays(static_cast<RTCScene>(mScene), rays, occlusion, packets, mThreads, hits);
    }

    EmbreeBuild RunEmbree(const LumivexTools::LoadedModel& model, EmbreeQuality quality,
                          const std::vector<LumivexTools::HostRay>& rays, int frames, int threads)
    {
        const EmbreeTracer tracer(model, quality, threads);
        EmbreeBuild result;
        result.buildMilliseconds = tracer.BuildMilliseconds();
        // This frame is not timed, so first-touch costs such as cold caches stay out of the
        // measurement. The timed frames trace the same rays, so its hit count stands for them too.
        const std::size_t hits = tracer.TraceFrame(rays); // warm-up
        // The ray count is the divisor, so rays must not be empty.
        result.hitFraction = static_cast<double>(hits) / static_cast<double>(rays.size());
        std::vector<double> seconds;
        for (int f = 0; f < frames; ++f)
        {
            Stopwatch frame;
            tracer.TraceFrame(rays);
            seconds.push_back(frame.Milliseconds() / 1000.0);
        }
        // The median keeps a single slow frame from shifting the result. For 2,000,000 rays and a
        // median of 0.01 s the rate is 200 million rays per second. With no timed frames the field
        // keeps its initial value.
        if (!seconds.empty())
            result.tracedMillionRaysPerSecond = rays.size() / Median(seconds) / 1e6;
        return result;
    }
}
