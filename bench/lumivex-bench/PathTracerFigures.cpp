/*
 * Times whole frames of the path-tracer example on one scene, once through the library's ray
 * queries and, when a reference is given, twice more through Embree. EmbreeBatches gives Embree
 * the Intersect and Occluded calls that the example's Render makes on its tracer, and
 * CountingTracer wraps any such tracer to add up time, rays and batches between two StartFrame
 * calls. BenchPathTracer sets up the hierarchy, surfaces and camera once, interleaves the tracers'
 * frames and gathers each one's timings in a Frames record. The printed rates, ratios and image
 * difference all come from those records.
 */
#include "bench/lumivex-bench/PathTracerFigures.h"

#include "bench/lumivex-bench/QuietStdout.h"
#include "bench/lumivex-bench/Timing.h"
#include "examples/path-tracer/PathTracer.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace LumivexBench
{
    namespace
    {
        // Embree's calls as a tracer of the path tracer's batches, one ray at a
        // time or 16 consecutive rays at once.
        class EmbreeBatches
        {
        public:
            // Keeps a reference to the tracer, so embree must outlive this object.
            EmbreeBatches(const EmbreeTracer& embree, bool packets) : mEmbree(embree), mPackets(packets) {}

            void Intersect(const Lumivex::Ray* rays, Lumivex::Hit* hits, int count)
            {
                Trace(rays, count, false);
                for (int i = 0; i < count; ++i)
                {
                    const LimitedHit& hit = mHits[std::size_t(i)];
                    // A negative triangle marks a miss. The fifth value follows it, 0 on a hit and
                    // -1 on a miss, while the last one is -1 either way.
                    hits[i] = {hit.distance, hit.u, hit.v, hit.triangle, hit.triangle < 0 ? -1 : 0, -1};
                }
            }
            void Occluded(const Lumivex::Ray* rays, bool* occluded, int count)
            {
                Trace(rays, count, true);
                // Occlusion needs no distance: a ray is blocked exactly when its record names a
                // triangle.
                for (int i = 0; i < count; ++i)
                    occluded[i] = mHits[std::size_t(i)].triangle >= 0;
            }

        private:
            // Converts the batch to Embree's ray form, traces it and leaves one result per ray in
            // mHits, at the same index. The callers must read mHits before the next call
            // overwrites it.
            void Trace(const Lumivex::Ray* rays, int count, bool occlusion)
            {
                // Resizing member vectors reuses their storage from batch to batch, so repeated
                // batches of similar size don't allocate inside the timed calls.
                mRays.resize(std::size_t(count));
                mHits.resize(std::size_t(count));
                for (std::size_t i = 0; i < mRays.size(); ++i)
                    mRays[i] = {{rays[i].origin[0], rays[i].origin[1], rays[i].origin[2]},
                                {rays[i].direction[0], rays[i].direction[1], rays[i].direction[2]},
                                rays[i].nearDistance,
                                rays[i].farDistance};
                mEmbree.TraceLimited(mRays, occlusion, mPackets, mHits.data());
            }

            const EmbreeTracer& mEmbree;
            bool mPackets;
            std::vector<LimitedRay> mRays;
            std::vector<LimitedHit> mHits;
        };

        // A tracer whose calls are timed and whose rays and batches are
        // counted, frame by frame.
        template <typename Tracer> class CountingTracer
        {
        public:
            // Holds the tracer by reference; whoever creates the wrapper keeps the tracer alive.
            explicit CountingTracer(Tracer& tracer) : mTracer(tracer) {}

            void Intersect(const Lumivex::Ray* rays, Lumivex::Hit* hits, int count)
            {
                // The stopwatch spans just the forwarded call, so shading and the example's other
                // work stay out of this sum but remain in the frame's time.
                Stopwatch watch;
                mTracer.Intersect(rays, hits, count);
                Count(watch, count);
            }
            void Occluded(const Lumivex::Ray* rays, bool* occluded, int count)
            {
                Stopwatch watch;
                mTracer.Occluded(rays, occluded, count);
                Count(watch, count);
            }

            // Must run before each frame, or the sums would carry over from the frame before.
            void StartFrame() { milliseconds = 0.0, rays = 0, batches = 0; }
            double milliseconds = 0.0; // in the tracer's calls since StartFrame
            std::size_t rays = 0, batches = 0;

        private:
            void Count(const Stopwatch& watch, int count)
            {
                milliseconds += watch.Milliseconds();
                rays += std::size_t(count);
                ++batches;
            }

            Tracer& mTracer;
        };

        // The medians of one tracer's frames, and its last image.
        struct Frames
        {
            // Milliseconds of each counted frame, as a whole and within the tracer's calls; both
            // grow by one entry per frame.
            std::vector<double> frame, trace;
            // Counts of the latest counted frame, not sums over the frames.
            std::size_t rays = 0, batches = 0;
            PathTracer::Image image;

            // Rays per millisecond divided by 1000 are millions per second: 2,000,000 rays in a
            // median frame of 50 ms give 2,000,000 / 50,000 = 40. Whole frame time is used,
            // shading included.
            double MillionRaysPerSecond() const { return frame.empty() ? 0.0 : rays / (Median(frame) * 1000.0); }
        };

        // Pixels of a that differ from b's by more than a thousandth in some channel.
        double DifferingFraction(const PathTracer::Image& a, const PathTracer::Image& b)
        {
            // The loop runs over a's pixels and indexes b alike, so both images need the same
            // size.
            std::size_t differing = 0;
            for (std::size_t i = 0; i < a.pixels.size(); ++i)
            {
                const PathTracer::Vec3 d = a.pixels[i] - b.pixels[i];
                // The largest absolute channel difference decides, and the comparison adds 0 or 1.
                // A difference of (0.0005, -0.002, 0) has a maximum of 0.002 and counts as one
                // pixel.
                differing += std::fmax(std::fabs(d.x), std::fmax(std::fabs(d.y), std::fabs(d.z))) > 1e-3f;
            }
            return a.pixels.empty() ? 0.0 : double(differing) / double(a.pixels.size());
        }
    }

    void BenchPathTracer(Lumivex::Scene* scene, const LumivexTools::LoadedModel& model,
                         const LumivexTools::PinholeCamera& pinhole, int frames, const EmbreeTracer* reference)
    {
        std::unique_ptr<Lumivex::Aggregate> bvh;
        {
            // The inner scope ends the silence as soon as the hierarchy is built, so the tables
            // printed below reach the real stdout.
            QuietStdout quiet;
            bvh = std::make_unique<Lumivex::Aggregate>(Lumivex::Aggregate::Bounding, scene, "Bounding.conf");
        }
        // The example takes bare corner positions, so each loaded triangle is copied in order and
        // keeps its index.
        std::vector<PathTracer::Triangle> triangles;
        triangles.reserve(model.triangles.size());
        for (const LumivexTools::LoadedTriangle& t : model.triangles)
        {
            PathTracer::Triangle& corners = triangles.emplace_back();
            for (int c = 0; c < 3; ++c)
                corners[c] = {t.positions[c].x, t.positions[c].y, t.positions[c].z};
        }
        const PathTracer::Surfaces surfaces(triangles);
        auto vec = [](const LumivexTools::Vec3& v) { return PathTracer::Vec3{v.x, v.y, v.z}; };
        const PathTracer::Camera camera{vec(pinhole.eye), vec(pinhole.target), vec(pinhole.up),
                                        pinhole.verticalFov, pinhole.width,    pinhole.height};
        const PathTracer::Settings settings; // the example's defaults

        PathTracer::RayQueryTracer query(*bvh);
        CountingTracer<PathTracer::RayQueryTracer> ours(query);
        // Created only when there is a reference. The counting wrappers refer to the batch
        // tracers, which are therefore declared first and destroyed last.
        std::unique_ptr<EmbreeBatches> single, packets;
        std::unique_ptr<CountingTracer<EmbreeBatches>> embree1, embree16;
        if (reference)
        {
            single = std::make_unique<EmbreeBatches>(*reference, false);
            packets = std::make_unique<EmbreeBatches>(*reference, true);
            embree1 = std::make_unique<CountingTracer<EmbreeBatches>>(*single);
            embree16 = std::make_unique<CountingTracer<EmbreeBatches>>(*packets);
        }

        // Each of our frames follows one frame of each of Embree's forms, so
        // that all of them see the same load; frame 0 warms up.
        Frames ourFrames, frames1, frames16;
        // Renders one frame with any of the tracers. The image is stored even for an uncounted
        // frame, but timings and counts are not, so the warm-up leaves the medians untouched.
        auto frame = [&](auto& tracer, Frames& into, bool counted) {
            tracer.StartFrame();
            Stopwatch watch;
            into.image = PathTracer::Render(tracer, surfaces, camera, settings);
            if (!counted)
                return;
            into.frame.push_back(watch.Milliseconds());
            into.trace.push_back(tracer.milliseconds);
            // Assigned rather than added, since the rate divides one frame's rays by one frame's
            // median time.
            into.rays = tracer.rays, into.batches = tracer.batches;
        };
        // Runs frames + 1 times: with 20 frames, f goes from 0 to 20 and 20 of them are counted.
        for (int f = 0; f <= frames; ++f)
        {
            if (reference)
            {
                frame(*embree1, frames1, f > 0);
                frame(*embree16, frames16, f > 0);
            }
            frame(ours, ourFrames, f > 0);
        }

        std::printf("path tracer: %d x %d, %d bounces, %d path per pixel, %.2f M rays in %zu batches a frame; "
                    "ms per frame, median of %d after warm-up\n",
                    camera.width, camera.height, settings.bounces, settings.samples, ourFrames.rays / 1e6,
                    ourFrames.batches, frames);
        const double ourRate = ourFrames.MillionRaysPerSecond();
        // Without Embree there is nothing to compare with, so only our own figures are printed.
        if (!reference)
        {
            std::printf("path tracer frame      %9.2f ms %8.2f MRays/s\n", Median(ourFrames.frame), ourRate);
            std::printf("  in the tracer: %.2f ms\n", Median(ourFrames.trace));
            return;
        }
        const double rate1 = frames1.MillionRaysPerSecond(), rate16 = frames16.MillionRaysPerSecond();
        // A ratio above 1 means ours is faster: 30 against 20 MRays/s prints 1.50.
        std::printf("path tracer frame      %9.2f ms %8.2f MRays/s | Embree1 %6.2f (ratio %.2f) | Embree16 %6.2f "
                    "(ratio %.2f)\n",
                    Median(ourFrames.frame), ourRate, rate1, ourRate / rate1, rate16, ourRate / rate16);
        // The time outside the parentheses minus the time inside is the frame's work outside the
        // tracer. The images compared are those of the last frame of each tracer.
        std::printf("  ms per frame (in the tracer): ours %.2f (%.2f), Embree1 %.2f (%.2f), Embree16 %.2f (%.2f); "
                    "%.2f%% of pixels unlike Embree1's\n",
                    Median(ourFrames.frame), Median(ourFrames.trace), Median(frames1.frame), Median(frames1.trace),
                    Median(frames16.frame), Median(frames16.trace),
                    100.0 * DifferingFraction(ourFrames.image, frames1.image));
        std::fflush(stdout);
    }
}
