/*
 * Measures how long the library's trees take to build, how good they are, and how fast they trace
 * beside Embree. Both build measurements follow one path: boxes are made once, the tree is built
 * repeatedly under a stopwatch, and the first tree is walked for its cost. The trace measurement
 * alternates reference and library frames, then runs two untimed passes, a ray query for the hit
 * fraction and a frame of work counts. That last pass flips a switch on the current context, which
 * has to be flipped back before anything else is rendered.
 */
#include "bench/lumivex-bench/LumivexFigures.h"

#include "Lumivex/Graph/Trees/BVH.h"
#include "Lumivex/Graph/Trees/KDTree.h"
#include "Lumivex/Lumivex.h"
#include "Lumivex/Render/Renderer.h"
#include "bench/lumivex-bench/QueryRays.h"
#include "bench/lumivex-bench/QuietStdout.h"
#include "bench/lumivex-bench/Timing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace LumivexBench
{
    namespace
    {
        using LumivexCore::AABB;
        using LumivexCore::FlatBVHNode;

        // Box i belongs to triangle i of the model, so primitive numbers in a tree built over
        // these boxes are triangle numbers.
        std::vector<AABB> TriangleBoxes(const LumivexTools::LoadedModel& model)
        {
            std::vector<AABB> boxes;
            boxes.reserve(model.triangles.size());
            for (const LumivexTools::LoadedTriangle& t : model.triangles)
            {
                auto point = [](const LumivexTools::Vec3& p) { return LumivexCore::float4{p.x, p.y, p.z, 1.0f}; };
                boxes.push_back(AABB::OfTriangle(point(t.positions[0]), point(t.positions[1]), point(t.positions[2])));
            }
            return boxes;
        }

        // A node keeps its children's boxes rather than its own. The xy part is packed as min x,
        // max x, min y, max y, and mChildrenZ holds min and max z of child 0, then of child 1: xy
        // (1, 5, 2, 6) with z (3, 7) becomes the box from (1, 2, 3) to (5, 6, 7).
        AABB ChildBox(const FlatBVHNode& node, int child)
        {
            const LumivexCore::float4& xy = child == 0 ? node.mChild0XY : node.mChild1XY;
            const float zMin = child == 0 ? node.mChildrenZ.x : node.mChildrenZ.z;
            const float zMax = child == 0 ? node.mChildrenZ.y : node.mChildrenZ.w;
            return {{xy.x, xy.z, zMin, 0.0f}, {xy.y, xy.w, zMax, 0.0f}};
        }

        // SAH cost with traversal and intersection costs of 1, relative to the root's area.
        double BVHCost(const LumivexCore::BVH& tree)
        {
            // A node's area over the root's is taken as the chance that a ray through the root
            // also meets the node. A root with leaves of 3 and 2 triangles at area shares 0.5 and
            // 0.4 costs 1 + 1.5 + 0.8 = 3.3.
            const double rootArea = tree.GetBounds().SurfaceArea();
            double cost = 0.0;
            // Each slot waits together with its box, since the box is known only from the parent.
            // An explicit stack keeps deep trees off the call stack.
            std::vector<std::pair<int64_t, AABB>> pending{{0, tree.GetBounds()}};
            while (!pending.empty())
            {
                const auto [slot, box] = pending.back();
                pending.pop_back();
                const FlatBVHNode& node = tree.GetNodes()[slot];
                const double area = box.SurfaceArea() / rootArea;
                if (node.IsLeaf())
                {
                    // The magnitude is taken so that a negative count still adds to the cost.
                    cost += area * std::abs(node.mCount);
                    continue;
                }
                cost += area;
                // The first child sits in the slot right after its parent; only the second needs a
                // stored position, which is an absolute slot.
                pending.push_back({slot + 1, ChildBox(node, 0)});
                pending.push_back({node.mOffset, ChildBox(node, 1)});
            }
            return cost;
        }

        // The same cost for a KD-tree: node boxes follow from the split planes.
        double KDTreeCost(const LumivexCore::KDTree& tree)
        {
            const double rootArea = tree.GetBounds().SurfaceArea();
            double cost = 0.0;
            std::vector<std::pair<uint32_t, AABB>> pending{{0u, tree.GetBounds()}};
            while (!pending.empty())
            {
                const auto [slot, box] = pending.back();
                pending.pop_back();
                const LumivexCore::KDNode& node = tree.GetNodes()[slot];
                const double area = box.SurfaceArea() / rootArea;
                if (node.IsLeaf())
                {
                    // The bits above the lowest two hold the primitive count in a leaf and the
                    // slot of the upper child in an inner node; flags of 14 in a leaf mean 3
                    // primitives. A triangle listed in several leaves is counted in each of them.
                    cost += area * (node.mFlags >> 2);
                    continue;
                }
                cost += area;
                const int axis = int(node.Axis());
                // Both halves start as the parent's box and are cut at the same plane: a split at
                // 4 on an axis running from 0 to 10 leaves 0 to 4 and 4 to 10.
                AABB below = box, above = box;
                below.mMax[axis] = node.mSplitPosition;
                above.mMin[axis] = node.mSplitPosition;
                pending.push_back({slot + 1, below});
                pending.push_back({node.mFlags >> 2, above});
            }
            return cost;
        }
    }

    // The name depends only on the split mode, so a second call with the same mode overwrites the
    // first file. The stream closes on return, before the caller can open the path.
    std::string WriteSplitModeConfig(const std::string& splitMode)
    {
        // In the temporary folder: a run-time directory's *.conf files are the shipped ones.
        const std::string path = (std::filesystem::temp_directory_path() / ("lumivex-bench-" + splitMode + ".conf")).string();
        std::ofstream file(path);
        file << "// Written by lumivex-bench: MultiBVH.conf's values with split mode " << splitMode << "\n"
             << "BVH.MaxPrimsInNode = 4\nBVH.SplitMode = \"" << splitMode << "\"\nBVH.SAH.BucketCount = 12\n";
        // A file that could not be opened is caught here too, because writing to it leaves the
        // stream in a failed state.
        if (!file)
            throw std::runtime_error("cannot write \"" + path + "\"");
        return path;
    }

    BuildFigures MeasureBVHBuild(const LumivexTools::LoadedModel& model, const std::string& configPath, int repeats)
    {
        // Made outside the stopwatch, so the figure covers the tree alone and not the conversion
        // of the triangles.
        const std::vector<AABB> boxes = TriangleBoxes(model);
        BuildFigures figures;
        std::vector<double> times;
        for (int r = 0; r < repeats; ++r)
        {
            Stopwatch watch;
            LumivexCore::BVH tree(configPath, boxes, uint32_t(boxes.size()), LumivexCore::BVH::Parameters{});
            times.push_back(watch.Milliseconds());
            // Every repeat gets the same input, so the first tree stands for all. The clock has
            // been read by now, which keeps this walk and the tree's destruction out of the time.
            if (r == 0)
            {
                figures.sahCost = BVHCost(tree);
                figures.nodes = tree.GetNodeCount();
            }
        }
        figures.milliseconds = Median(times);
        return figures;
    }

    BuildFigures MeasureKDTreeBuild(const LumivexTools::LoadedModel& model, const std::string& configPath, int repeats)
    {
        const std::vector<AABB> boxes = TriangleBoxes(model);
        BuildFigures figures;
        std::vector<double> times;
        for (int r = 0; r < repeats; ++r)
        {
            // Declared outside the quiet scope so that the tree is still there for the cost walk.
            // The scope ends before the clock is read, so setting up and undoing the silence is
            // part of the measured time.
            std::unique_ptr<LumivexCore::KDTree> tree;
            Stopwatch watch;
            {
                QuietStdout quiet;
                tree = std::make_unique<LumivexCore::KDTree>(configPath, boxes);
            }
            times.push_back(watch.Milliseconds());
            if (r == 0)
            {
                figures.sahCost = KDTreeCost(*tree);
                figures.nodes = tree->GetNodeCount();
            }
        }
        figures.milliseconds = Median(times);
        return figures;
    }

    TraceFigures MeasureTrace(Lumivex::Scene* scene, Lumivex::Aggregate& aggregate,
                              const LumivexTools::PinholeCamera& camera, int frames, const EmbreeTracer* reference,
                              const std::vector<LumivexTools::HostRay>& rays)
    {
        Lumivex::RayGenerator generator;
        Lumivex::RenderTarget target(camera.width, camera.height);
        Lumivex::Renderer renderer;
        // The primary rays are generated once and reused by each frame below, so the timed part is
        // Render without ray generation.
        generator.GeneratePrimary(camera.eye.x, camera.eye.y, camera.eye.z, camera.target.x, camera.target.y,
                                  camera.target.z, camera.up.x, camera.up.y, camera.up.z,
                                  float(camera.width) / camera.height, camera.verticalFov, camera.width,
                                  camera.height, 1e-4f, 1e6f);
        target.GetData(); // the rays are ready
        renderer.Render(scene, &aggregate, &generator, &target); // warm-up
        target.GetData();
        // Doubles as the reference's warm-up. Without a reference it stays 0, and so does the
        // reference hit fraction.
        const size_t referenceHits = reference != nullptr ? reference->TraceFrame(rays) : 0;
        std::vector<double> ours, theirs, theirPackets;
        for (int f = 0; f < frames; ++f)
        {
            // Taking turns within a round spreads slow changes in the machine's speed over both
            // sides instead of charging them to one.
            if (reference != nullptr)
            {
                Stopwatch watch;
                reference->TraceFrame(rays);
                theirs.push_back(watch.Milliseconds() / 1000.0);
                Stopwatch packetWatch;
                reference->TraceFrame16(rays, camera.width, camera.height, true); // camera rays
                theirPackets.push_back(packetWatch.Milliseconds() / 1000.0);
            }
            Stopwatch watch;
            renderer.Render(scene, &aggregate, &generator, &target); // waits for the trace
            ours.push_back(watch.Milliseconds() / 1000.0);
        }
        // The times are in seconds: 1920 x 1080 is 2073600 rays, and a median of 0.01 s gives
        // 207.36 million rays per second.
        const double rayCount = double(camera.width) * camera.height;
        TraceFigures figures;
        figures.millionRaysPerSecond = rayCount / Median(ours) / 1e6;
        if (!theirs.empty())
            figures.referenceMillionRaysPerSecond = rayCount / Median(theirs) / 1e6;
        if (!theirPackets.empty())
            figures.packetReferenceMillionRaysPerSecond = rayCount / Median(theirPackets) / 1e6;
        figures.referenceHitFraction = double(referenceHits) / rayCount;

        // The same rays once more as a query, whose hits the frame's colours do not tell
        {
            // The limits repeat those given to GeneratePrimary; different ones could make the hit
            // fraction disagree with the timed frames.
            const std::vector<Lumivex::Ray> queried = LibraryRays(rays, 1e-4f, 1e6f);
            std::vector<Lumivex::Hit> hits(queried.size());
            Lumivex::RayQuery query;
            query.Intersect(&aggregate, queried.data(), hits.data(), int(hits.size()));
            const auto hit = [](const Lumivex::Hit& h) { return h.triangle >= 0; };
            figures.hitFraction = double(std::count_if(hits.begin(), hits.end(), hit)) / rayCount;
        }

        // The same frame once more through the statistics build, which writes
        // each pixel's work counts in place of its colour
        LumivexCore::Context& context = *LumivexCore::Context::Current();
        {
            QuietStdout quiet; // its build log
            LumivexCore::Renderer::CountWork(context, true);
        }
        renderer.Render(scene, &aggregate, &generator, &target);
        const float* counts = static_cast<const float*>(target.GetData());
        // The switch belongs to the context, not to this renderer, so leaving it on would reach
        // later measurements.
        LumivexCore::Renderer::CountWork(context, false);
        double nodes = 0.0, leaves = 0.0, tests = 0.0;
        // Each pixel takes four floats, so pixel 2 starts at counts[8]; the fourth float is not
        // read. The means below are over all rays, including those that hit nothing.
        for (size_t pixel = 0; pixel < size_t(rayCount); ++pixel)
        {
            nodes += counts[4 * pixel];
            leaves += counts[4 * pixel + 1];
            tests += counts[4 * pixel + 2];
        }
        figures.work = {nodes / rayCount, leaves / rayCount, tests / rayCount};
        return figures;
    }
}
