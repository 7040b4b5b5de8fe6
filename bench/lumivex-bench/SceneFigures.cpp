/*
 * Times how fast one model is built into each hierarchy and traced, and prints the results as
 * tables. BenchScene loads the model once, gives it to Embree and to one library scene, then walks
 * the views, printing the camera, Embree's rows and a row per hierarchy. Builds are timed in the
 * first view alone, while the aggregates made there are kept and traced again in the second. What
 * the options switch off stays a null pointer or an empty list, and the printing code shows a dash
 * or leaves the part out.
 */
#include "bench/lumivex-bench/SceneFigures.h"

#include "Lumivex/Context/Context.h"
#include "Lumivex/Lumivex.h"
#include "bench/lumivex-bench/EmbreeReference.h"
#include "bench/lumivex-bench/LumivexFigures.h"
#include "bench/lumivex-bench/PathTracerFigures.h"
#include "bench/lumivex-bench/QueryFigures.h"
#include "bench/lumivex-bench/QueryRays.h"
#include "bench/lumivex-bench/QueryWork.h"
#include "bench/lumivex-bench/QuietStdout.h"
#include "bench/lumivex-bench/Timing.h"
#include "tools/common/TriangleRecords.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace LumivexBench
{
    namespace
    {
        // A count divided by microseconds is already in millions per second: 300,000 triangles in
        // 150 ms give 300,000 / 150,000 = 2.0.
        double MillionsPerSecond(std::size_t count, double milliseconds) { return count / (milliseconds * 1000.0); }

        // One scene of the library holding the model as one static node with one identity instance.
        struct LibraryScene
        {
            // The order of the members matters: they are destroyed from the last to the first, so
            // the instance goes before the node and the scene it was made from, and the scene goes
            // last.
            std::unique_ptr<Lumivex::Scene> scene;
            std::unique_ptr<Lumivex::TextureManager> textures;
            std::unique_ptr<Lumivex::Node> node;
            std::unique_ptr<Lumivex::Instance> instance;
        };

        LibraryScene MakeLibraryScene(const LumivexTools::LoadedModel& model)
        {
            LibraryScene library;
            // Three slots a triangle, so 1,000 triangles take 3,000. The scene, the node and
            // SetData all get this one number, since the single node takes up the whole scene.
            const int slots = 3 * static_cast<int>(model.triangles.size());
            library.scene = std::make_unique<Lumivex::Scene>(slots);
            library.textures = std::make_unique<Lumivex::TextureManager>(64, 64, 4);
            library.scene->SetTextureManager(library.textures.get());
            library.node.reset(library.scene->CreateNode(slots, Lumivex::Node::Static));
            std::vector<float> records = LumivexTools::ToTriangleRecords(model, {});
            library.node->SetData(records.data(), slots);
            library.instance = std::make_unique<Lumivex::Instance>(library.scene.get(), library.node.get());
            return library;
        }

        // One hierarchy: its build figures and its aggregate, both made in the
        // first view and the aggregate traced again in the second.
        struct Kind
        {
            std::string name;
            Lumivex::Aggregate::Type type;
            std::string config;
            // Not owned: it points to BenchScene's high or medium tracer, or is null without
            // Embree, in which case the row has no build ratio.
            const EmbreeTracer* buildReference; // Embree's build of the same class
            BuildFigures build{};
            std::unique_ptr<Lumivex::Aggregate> aggregate{};
        };

        std::string Number(double value, int decimals)
        {
            char text[32];
            std::snprintf(text, sizeof text, "%.*f", decimals, value);
            return text;
        }

        std::string Percent(double fraction) { return Number(100.0 * fraction, 1) + "%"; }

        // One line of a view's table, the cells right-aligned under the header's.
        void PrintRow(const std::string& name, const std::vector<std::string>& cells)
        {
            // One width per column of the header, twelve in all; a column added to the header
            // needs a width here, as the loop below drops cells that have none.
            static const int widths[] = {9, 9, 9, 9, 9, 9, 7, 9, 7, 9, 7, 7};
            std::printf("%-22s", name.c_str());
            for (size_t i = 0; i < cells.size() && i < std::size(widths); ++i)
                std::printf(" %*s", widths[i], cells[i].c_str());
            std::printf("\n");
        }

        struct View
        {
            std::string title;       // "bunny", "bunny (close)"
            std::string description; // after the camera, "" for none
            LumivexTools::PinholeCamera camera;
            bool close; // meant to have nearly every ray hit
        };
    }

    void BenchScene(const Options& options, const SharedScene& shared, const std::string& path)
    {
        const LumivexTools::LoadedModel model = LumivexTools::LoadModel(path);
        const std::size_t triangles = model.triangles.size();

        // Embree reference: high and medium quality builds, each traced on its own
        std::unique_ptr<EmbreeTracer> high, medium;
        // Without Embree both pointers stay null. Later code tests them before use or passes the
        // null on to mean that there is no reference.
        if (options.embree)
        {
            high = std::make_unique<EmbreeTracer>(model, EmbreeQuality::High, options.embreeThreads);
            medium = std::make_unique<EmbreeTracer>(model, EmbreeQuality::Medium, options.embreeThreads);
        }

        // Every split mode of the BVH (host build, trace through a Bounding
        // aggregate), the KD-tree, the two-level BVH over one identity instance
        // of the whole model (build: its node tree)
        std::vector<Kind> kinds;
        // HLBVH is set against Embree's medium build and the other modes against the high one. The
        // printed name is also what --kind has to match.
        for (const char* mode : {"EQUAL_COUNTS", "MIDDLE", "SAH", "SPLIT_SAH", "HLBVH"})
            kinds.push_back({std::string("BVH ") + mode, Lumivex::Aggregate::Bounding, WriteSplitModeConfig(mode),
                             std::string(mode) == "HLBVH" ? medium.get() : high.get()});
        kinds.push_back({"KD-tree", Lumivex::Aggregate::Spatial, "Spatial.conf", high.get()});
        kinds.push_back({"MultiLevel (1 inst.)", Lumivex::Aggregate::MultiLevel, "MultiBVH.conf", high.get()});
        // An empty list keeps all seven kinds. Otherwise the name must be equal to one asked for,
        // so "KD-tree" leaves one row and a misspelt name none. Dropped kinds are never built or
        // traced.
        if (!options.kindNames.empty())
            kinds.erase(std::remove_if(kinds.begin(), kinds.end(),
                                       [&](const Kind& kind) {
                                           return std::find(options.kindNames.begin(), options.kindNames.end(),
                                                            kind.name) == options.kindNames.end();
                                       }),
                        kinds.end());

        // The shipped BVH finds each view's primary hits, the origins of the
        // ray queries; a copy inside the library counts the queries' work.
        LibraryScene library;
        {
            QuietStdout quiet; // the library's allocation lines
            library = MakeLibraryScene(model);
        }
        std::unique_ptr<Lumivex::Aggregate> bounding;
        std::unique_ptr<QueryWork> queryWork;
        // Both pointers depend on the traces: queryWork is set only here, where bounding already
        // is, so the query section below may use *bounding after testing queryWork alone.
        if (options.traces)
        {
            QuietStdout quiet;
            bounding = std::make_unique<Lumivex::Aggregate>(Lumivex::Aggregate::Bounding, library.scene.get(),
                                                            "Bounding.conf");
            if (options.queries)
                queryWork = std::make_unique<QueryWork>(LumivexCore::Context::Current(), model, "Bounding.conf");
        }

        // The first view must be the one the kinds are compared on, since the builds and the path
        // tracer run only for the element at index 0.
        const View views[] = {{shared.name, "", shared.camera, false},
                              {shared.name + " (close)", shared.closeView, shared.closeCamera, true}};
        for (const View& view : views)
        {
            const bool first = &view == &views[0];
            if (!first && !options.traces)
                break; // builds only: the second view has nothing to show
            const LumivexTools::PinholeCamera& camera = view.camera;
            const std::vector<LumivexTools::HostRay> rays = LumivexTools::PrimaryRays(camera);
            std::vector<SurfacePoint> points;
            if (bounding)
                points = PrimaryHits(*bounding, model, rays);
            // Without the Bounding aggregate points is empty and this is 0, a value the lines
            // below use only when bounding is set.
            const double ourHits = double(points.size()) / double(rays.size());
            const double embreeHits = high ? double(high->TraceFrame(rays)) / double(rays.size()) : 0.0;

            std::printf("\n== %s: %zu triangles, %d x %d rays from (%g, %g, %g) towards (%g, %g, %g)%s%s, %d frames "
                        "after warm-up (median)",
                        view.title.c_str(), triangles, camera.width, camera.height, camera.eye.x, camera.eye.y,
                        camera.eye.z, camera.target.x, camera.target.y, camera.target.z,
                        view.description.empty() ? "" : ", ", view.description.c_str(), options.frames);
            if (bounding)
                std::printf("; %.1f%% of the rays hit", 100.0 * ourHits);
            if (high)
                std::printf("%s Embree %.1f%%", bounding ? "," : ";", 100.0 * embreeHits);
            std::printf("\n");
            // Each share is judged only if its tracer exists; otherwise the 0 of an unmeasured
            // share would raise the warning in every run without Embree.
            if (view.close && ((bounding && ourHits < kCloseViewHitFraction) ||
                               (high && embreeHits < kCloseViewHitFraction)))
                std::printf("warning: fewer than %.0f%% of this view's rays hit; it is meant to show rays that nearly "
                            "all hit\n",
                            100.0 * kCloseViewHitFraction);
            PrintRow("", {"build ms", "Mprims/s", "SAH cost", "nodes", "MRays/s", "Embree1", "ratio", "Embree16",
                          "ratio", "build/Em", "hits", "Em.hits"});

            for (const auto& [name, tracer] : {std::pair{"Embree high quality", high.get()},
                                               std::pair{"Embree medium quality", medium.get()}})
            {
                if (tracer == nullptr)
                    continue;
                const double hits = double(tracer->TraceFrame(rays)) / double(rays.size()); // and warms up
                std::vector<double> seconds;
                for (int f = 0; options.traces && f < options.frames; ++f)
                {
                    Stopwatch watch;
                    tracer->TraceFrame(rays);
                    seconds.push_back(watch.Milliseconds() / 1000.0);
                }
                const double build = tracer->BuildMilliseconds();
                // Rays over seconds, scaled to millions: 307,200 rays with a median of 0.02 s give
                // "15.36". A builds-only run never enters the loop above, so seconds is empty and
                // the cell is a dash.
                const std::string rate = seconds.empty() ? "-" : Number(rays.size() / Median(seconds) / 1e6, 2);
                if (first)
                    PrintRow(name, {Number(build, 1), Number(MillionsPerSecond(triangles, build), 2), "-", "-", rate,
                                    "-", "-", "-", "-", "-", Percent(hits), "-"});
                else
                    PrintRow(name, {"-", "-", "-", "-", rate, "-", "-", "-", "-", "-", Percent(hits), "-"});
            }

            // Our kinds: the trace is interleaved frame by frame with Embree's
            // high-quality scene over the same rays, and the ratio is of the two
            // medians; the build is compared with Embree's build of the same class.
            for (Kind& kind : kinds)
            {
                // The build is timed from the model on its own, apart from the aggregate traced
                // below. MultiLevel goes through the BVH measurement too, since its build figure
                // is that of its node tree.
                if (first)
                    kind.build = kind.type == Lumivex::Aggregate::Spatial
                                     ? MeasureKDTreeBuild(model, kind.config, options.buildRepeats)
                                     : MeasureBVHBuild(model, kind.config, options.buildRepeats);
                std::vector<std::string> cells = {"-", "-", "-", "-"};
                std::string buildRatio = "-";
                if (first)
                {
                    // Both rates cover the same triangles, so their ratio is Embree's time over
                    // ours: 50 ms against our 100 ms prints 0.50, and above 1 our build is the
                    // faster.
                    const double mprims = MillionsPerSecond(triangles, kind.build.milliseconds);
                    cells = {Number(kind.build.milliseconds, 1), Number(mprims, 2), Number(kind.build.sahCost, 2),
                             std::to_string(kind.build.nodes)};
                    if (kind.buildReference)
                        buildRatio =
                            Number(mprims / MillionsPerSecond(triangles, kind.buildReference->BuildMilliseconds()), 2);
                }
                TraceFigures trace;
                if (options.traces)
                {
                    // Made once and kept in the kind, so the second view traces the same hierarchy
                    // without building it again. It is complete before MeasureTrace starts, so
                    // making it is not part of the trace figures.
                    if (!kind.aggregate)
                    {
                        QuietStdout quiet;
                        kind.aggregate =
                            std::make_unique<Lumivex::Aggregate>(kind.type, library.scene.get(), kind.config.c_str());
                    }
                    trace =
                        MeasureTrace(library.scene.get(), *kind.aggregate, camera, options.frames, high.get(), rays);
                }
                auto rate = [&](double figure) { return figure > 0 ? Number(figure, 2) : "-"; };
                // Reads trace by reference, so it sees what MeasureTrace stored: 12 MRays/s
                // against a reference of 16 gives 0.75. A reference of zero counts as not measured
                // and is never divided by.
                auto ratio = [&](double reference) {
                    return reference > 0 ? Number(trace.millionRaysPerSecond / reference, 2) : "-";
                };
                // Eight cells follow the four build cells and make up the header's twelve, so
                // their order here has to be that of the header.
                for (const std::string& cell :
                     {rate(trace.millionRaysPerSecond), rate(trace.referenceMillionRaysPerSecond),
                      ratio(trace.referenceMillionRaysPerSecond), rate(trace.packetReferenceMillionRaysPerSecond),
                      ratio(trace.packetReferenceMillionRaysPerSecond), buildRatio,
                      options.traces ? Percent(trace.hitFraction) : "-",
                      options.traces && high ? Percent(trace.referenceHitFraction) : "-"})
                    cells.push_back(cell);
                PrintRow(kind.name, cells);
                if (options.traces)
                    PrintWorkPerRay(trace.work);
                std::fflush(stdout);
            }

            // Rays of the caller's own, through the shipped BVH configuration
            if (queryWork)
                BenchQueries(*bounding, points, SceneSize(model), shared.light, options.frames, high.get(), *queryWork);
            // The path tracer from the scene's own view, in its section
            if (first && options.traces && options.pathTracer)
                BenchPathTracer(library.scene.get(), model, camera, options.frames, high.get());
        }
    }
}
