#pragma once

// The reference tracer the benchmark compares against: Embree 3, one scene
// per build quality, single rays (rtcIntersect1) on a fixed number of threads.

#include "tools/common/Camera.h"
#include "tools/common/ModelLoader.h"

#include <cstddef>
#include <vector>

namespace LumivexBench
{
    struct EmbreeBuild
    {
        double buildMilliseconds = 0.0;
        double tracedMillionRaysPerSecond = 0.0; // median over the frames
        double hitFraction = 0.0;
    };

    enum class EmbreeQuality { Medium, High };

    // A ray searched between its near and far distance.
    struct LimitedRay
    {
        LumivexTools::Vec3 origin;
        LumivexTools::Vec3 direction;
        float nearDistance;
        float farDistance;
    };

    // What a LimitedRay hit: for closest hits the distance, the barycentric u
    // and v and the triangle; for occlusion only whether anything is in the
    // way (triangle 0). Triangle -1: nothing.
    struct LimitedHit
    {
        float distance;
        float u, v;
        int triangle;
    };

    // Triangles over shared corners: x, y, z of each vertex, then three vertex
    // numbers per triangle. Embree reads vertices four floats at a time, so the
    // array holds one float past the last vertex's z.
    struct IndexedMesh
    {
        std::vector<float> vertices;
        std::vector<unsigned> indices;
        std::size_t TriangleCount() const { return indices.size() / 3; }
    };

    // One Embree scene over the model's triangles, kept for tracing frames.
    class EmbreeTracer
    {
    public:
        // Builds with the given quality on `threads` threads (the build is timed).
        EmbreeTracer(const LumivexTools::LoadedModel& model, EmbreeQuality quality, int threads);
        // The same over an indexed mesh, whose arrays Embree reads in place:
        // the mesh must outlive the tracer.
        EmbreeTracer(const IndexedMesh& mesh, EmbreeQuality quality, int threads);
        ~EmbreeTracer();
        EmbreeTracer(const EmbreeTracer&) = delete;
        EmbreeTracer& operator=(const EmbreeTracer&) = delete;

        double BuildMilliseconds() const { return mBuildMilliseconds; }
        // Traces every ray once with rtcIntersect1 on the threads; returns the hits.
        std::size_t TraceFrame(const std::vector<LumivexTools::HostRay>& rays) const;
        // The same with rtcIntersect16 over 4 x 4 pixel tiles of a width x height
        // image (rays in pixel order, y * width + x), Embree's packet path.
        // `coherent` tells Embree the rays of a tile travel together (camera
        // rays); it then traverses them as a packet instead of one by one.
        // With hits, what each ray hit goes to hits[i] for rays[i] (as TraceLimited writes it).
        std::size_t TraceFrame16(const std::vector<LumivexTools::HostRay>& rays, int width, int height,
                                 bool coherent, LimitedHit* hits = nullptr) const;

        // Rays with their own limits (ray queries): closest hits with
        // rtcIntersect1 / rtcIntersect16, or occlusion with rtcOccluded1 /
        // rtcOccluded16, 16 consecutive rays per packet call (incoherent).
        // Returns the rays that hit, and writes hits[i] for rays[i] when hits is not null.
        std::size_t TraceLimited(const std::vector<LimitedRay>& rays, bool occlusion, bool packets,
                                 LimitedHit* hits = nullptr) const;

    private:
        // Opens the device and times makeScene(device) and the commit.
        template <class MakeScene> void OpenAndBuild(MakeScene makeScene);

        void* mDevice = nullptr; // RTCDevice
        void* mScene = nullptr;  // RTCScene
        int mThreads;
        double mBuildMilliseconds = 0.0;
    };

    // Builds the triangles with the given quality (timed), then traces the rays
    // `frames` times after one warm-up frame on `threads` threads.
    EmbreeBuild RunEmbree(const LumivexTools::LoadedModel& model, EmbreeQuality quality,
                          const std::vector<LumivexTools::HostRay>& rays, int frames, int threads);
}
