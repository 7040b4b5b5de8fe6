// query-scaling: one large batch of rays through RayQuery's Intersect and
// Occluded, timed beside Embree on the same rays and threads, with the share
// of the threads each kept busy (processor time of the process over wall time
// and threads). Camera rays (coherent) and random rays (incoherent) through a
// BVH of one shared scene; the built-in renderer's frame of the same camera
// shows what the trace alone keeps busy. Run it once per thread count (see
// run.sh): the OpenCL device takes its thread count at start-up.

#include "Lumivex/Lumivex.h"
#include "Lumivex/Context/Context.h"
#include "bench/lumivex-bench/EmbreeReference.h"
#include "bench/lumivex-bench/QueryRays.h"
#include "bench/lumivex-bench/QuietStdout.h"
#include "bench/lumivex-bench/ReportErrors.h"
#include "bench/lumivex-bench/SharedScenes.h"
#include "bench/lumivex-bench/Timing.h"
#include "tools/common/TriangleRecords.h"

#include <CL/opencl.hpp>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace LumivexBench;

    // The settings of one run, with the defaults that PrintUsage lists; a changed default has to
    // be changed there as well.
    struct Options
    {
        std::string scenesFolder;
        std::string sceneName = "sponza";
        int width = 1280, height = 960; // camera rays
        int randomRays = 1000000;
        int frames = 10;
        int embreeThreads = 0; // 0: the device's compute units
        bool embree = true;
    };

    void PrintUsage()
    {
        std::printf("usage: query-scaling [options]\n"
                    "  --scenes DIR          folder holding the shared scenes (default: the nearest shared/scenes\n"
                    "                        above the working directory)\n"
                    "  --scene NAME          bunny, sponza (default) or arena\n"
                    "  --size WxH            camera rays of one batch (default 1280x960)\n"
                    "  --random N            random rays of one batch (default 1000000)\n"
                    "  --frames N            timed batches after one warm-up (default 10; medians are shown)\n"
                    "  --embree-threads N    Embree's threads (default: the OpenCL device's compute units)\n"
                    "  --no-embree           skip Embree\n");
    }

    // Accepts 1 to 100,000,000, which fits an int. Trailing characters are refused, and an empty
    // text parses as 0 and fails the lower bound.
    int PositiveNumber(const std::string& option, const std::string& text)
    {
        char* end = nullptr;
        const long n = std::strtol(text.c_str(), &end, 10);
        if (*end != '\0' || n < 1 || n > 100000000)
            throw std::runtime_error("option " + option + " needs a positive whole number, not \"" + text + "\"");
        return int(n);
    }

    Options ParseOptions(int argc, char** argv)
    {
        Options options;
        for (int i = 1; i < argc; ++i)
        {
            const std::string arg = argv[i];
            // Fetches the option's value and advances i, so the loop continues behind it.
            auto value = [&]() -> std::string {
                if (i + 1 >= argc)
                    throw std::runtime_error("option " + arg + " needs a value");
                return argv[++i];
            };
            if (arg == "--help" || arg == "-h")
            {
                PrintUsage();
                std::exit(0);
            }
            else if (arg == "--scenes")
                options.scenesFolder = value();
            else if (arg == "--scene")
                options.sceneName = value();
            else if (arg == "--size")
            {
                const std::string size = value();
                // Splits at the first x: "1280x960" gives 1280 and 960. In "1280x960x2" the second
                // part is "960x2", which PositiveNumber refuses.
                const size_t x = size.find('x');
                if (x == std::string::npos)
                    throw std::runtime_error("option --size needs WxH, not \"" + size + "\"");
                options.width = PositiveNumber(arg, size.substr(0, x));
                options.height = PositiveNumber(arg, size.substr(x + 1));
            }
            else if (arg == "--random")
                options.randomRays = PositiveNumber(arg, value());
            else if (arg == "--frames")
                options.frames = PositiveNumber(arg, value());
            else if (arg == "--embree-threads")
                options.embreeThreads = PositiveNumber(arg, value());
            else if (arg == "--no-embree")
                options.embree = false;
            else
                throw std::runtime_error("unknown option \"" + arg + "\" (see --help)");
        }
        // The search runs only when no folder was given. If it comes back empty, Run reports the
        // missing scene file.
        if (options.scenesFolder.empty())
            options.scenesFolder = FindScenesFolder();
        return options;
    }

    // User plus system time of all threads in the process, so it grows faster than wall time while
    // several of them work.
    double ProcessorSeconds()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        auto seconds = [](const timeval& t) { return double(t.tv_sec) + 1e-6 * double(t.tv_usec); };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }

    // Medians over the timed batches: millions of rays a second, and the
    // share of `threads` threads the process kept busy.
    struct Figure
    {
        double millionRaysPerSecond = 0.0;
        // A fraction, not a percentage: 1 means that processor time equalled wall time times the
        // thread count. PrintRow multiplies it by 100.
        double busy = 0.0;
    };

    // One batch of every contender per frame, so that all of them see the
    // same load; a pause before each lets the previous one's threads settle.
    std::vector<Figure> TimeInTurns(const std::vector<std::function<void()>>& batches, size_t rays, int frames,
                                    int threads)
    {
        // One list of samples per contender, in the order of batches; the returned figures keep
        // that order, and callers index them by it.
        std::vector<std::vector<double>> rates(batches.size()), busy(batches.size());
        for (int f = 0; f <= frames; ++f) // frame 0 warms up
            for (size_t b = 0; b < batches.size(); ++b)
            {
                // The pause comes before both clocks are read, so it counts neither as processor
                // time nor as wall time.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                // The processor clock is read just outside the stopwatch on both sides. It covers
                // the whole process, so threads of another contender still spinning would be
                // charged to this one.
                const double cpuBefore = ProcessorSeconds();
                Stopwatch watch;
                batches[b]();
                const double ms = watch.Milliseconds();
                const double cpu = ProcessorSeconds() - cpuBefore;
                if (f == 0)
                    continue;
                // Rays per millisecond over 1000: 1,228,800 rays in 60 ms give 20.48 million a
                // second.
                rates[b].push_back(double(rays) / ms / 1000.0);
                // For example, 0.36 s of processor time in 60 ms of wall time on 8 threads gives
                // 0.36 / 0.06 / 8 = 0.75.
                busy[b].push_back(cpu / (ms / 1000.0) / threads);
            }
        std::vector<Figure> figures;
        for (size_t b = 0; b < batches.size(); ++b)
            figures.push_back({Median(rates[b]), Median(busy[b])});
        return figures;
    }

    // The camera's rays with a range from 0 to 1e30, in practice unlimited, which is the same
    // range RandomRays gives.
    std::vector<LimitedRay> CameraRays(const LumivexTools::PinholeCamera& camera)
    {
        std::vector<LimitedRay> rays;
        for (const LumivexTools::HostRay& ray : LumivexTools::PrimaryRays(camera))
            rays.push_back({ray.origin, ray.direction, 0.0f, 1e30f});
        return rays;
    }

    // From points spread over the scene's box, in directions spread over the sphere.
    std::vector<LimitedRay> RandomRays(const LumivexTools::LoadedModel& model, int count)
    {
        // The fixed seed gives the same rays on each run of the same build, so runs with different
        // thread counts trace identical work.
        std::mt19937 random(5);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::normal_distribution<float> gauss;
        // Keeps 5% clear of each face of the box: between 0 and 10 the values run from 0.5 to 9.5.
        auto inside = [&](float low, float high) { return low + (high - low) * (0.05f + 0.9f * unit(random)); };
        std::vector<LimitedRay> rays(static_cast<size_t>(count));
        for (LimitedRay& ray : rays)
        {
            // Braced lists are evaluated from left to right, so the random numbers are drawn in a
            // fixed order.
            ray.origin = {inside(model.boundsMin.x, model.boundsMax.x), inside(model.boundsMin.y, model.boundsMax.y),
                          inside(model.boundsMin.z, model.boundsMax.z)};
            // Three independent normal values have no preferred direction, so scaling them to
            // length 1 spreads the directions evenly over the sphere. Uniform values in a cube
            // would favour its corners.
            LumivexTools::Vec3 d{gauss(random), gauss(random), gauss(random)};
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            ray.direction = {d.x / length, d.y / length, d.z / length};
            ray.nearDistance = 0.0f;
            ray.farDistance = 1e30f;
        }
        return rays;
    }

    // Prints one line under Run's column headings, so the widths have to match there. A null
    // Embree figure is shown as zeros. The ratio is our rate over Embree16's, so above 1 we are
    // faster, and it is 0 when there is nothing to compare with.
    void PrintRow(const char* rays, const char* query, const Figure& ours, const Figure* embree1,
                  const Figure* embree16)
    {
        auto rate = [](const Figure* f) { return f ? f->millionRaysPerSecond : 0.0; };
        auto busy = [](const Figure* f) { return f ? 100.0 * f->busy : 0.0; };
        std::printf("%-8s %-10s %9.2f %6.0f%% %9.2f %6.0f%% %9.2f %6.0f%% %6.2f\n", rays, query,
                    ours.millionRaysPerSecond, 100.0 * ours.busy, rate(embree1), busy(embree1), rate(embree16),
                    busy(embree16), rate(embree16) > 0 ? ours.millionRaysPerSecond / rate(embree16) : 0.0);
    }

    // Loads the scene, builds both hierarchies and prints three results: the table of ray queries,
    // a rendered frame, and the cost of a small call. threads is what the busy shares are measured
    // against. The library's context must already be initialized.
    void Run(const Options& options, int threads)
    {
        // Points into the list that SharedScenes() hands out, so that list has to outlive the
        // loop.
        const SharedScene* shared = nullptr;
        for (const SharedScene& scene : SharedScenes())
            if (scene.name == options.sceneName)
                shared = &scene;
        if (shared == nullptr)
            throw std::runtime_error("no shared scene named \"" + options.sceneName + "\"");
        const std::string path = options.scenesFolder + "/" + shared->relativePath;
        if (options.scenesFolder.empty() || !std::filesystem::exists(path))
            throw std::runtime_error("the scene file \"" + path + "\" is missing (see --scenes)");
        const LumivexTools::LoadedModel model = LumivexTools::LoadModel(path);
        // The viewpoint comes from the shared scene, the resolution from the options.
        LumivexTools::PinholeCamera camera = shared->camera;
        camera.width = options.width;
        camera.height = options.height;

        // Three vertex slots per triangle; the scene's capacity and its only node are both exactly
        // this large.
        const int slots = 3 * int(model.triangles.size());
        // Declared outside the block below so that they outlive it. They are destroyed in reverse
        // order, so the aggregate goes before the node and the scene it was built from.
        std::unique_ptr<Lumivex::Scene> scene;
        std::unique_ptr<Lumivex::Node> node;
        std::unique_ptr<Lumivex::Aggregate> aggregate;
        std::unique_ptr<EmbreeTracer> embree;
        std::unique_ptr<Lumivex::RayQuery> query;
        std::unique_ptr<Lumivex::RayGenerator> generator;
        std::unique_ptr<Lumivex::RenderTarget> target;
        std::unique_ptr<Lumivex::Renderer> renderer;
        {
            // Lives only for this block, so it is gone before the table below is printed.
            QuietStdout quiet;
            scene = std::make_unique<Lumivex::Scene>(slots);
            node.reset(scene->CreateNode(slots, Lumivex::Node::Static));
            std::vector<float> records = LumivexTools::ToTriangleRecords(model, {});
            node->SetData(records.data(), slots);
            aggregate =
                std::make_unique<Lumivex::Aggregate>(Lumivex::Aggregate::Bounding, scene.get(), "Bounding.conf");
            // Without Embree the pointer stays null, and the code below tests it to leave out
            // Embree's batches and figures.
            if (options.embree)
                embree = std::make_unique<EmbreeTracer>(model, EmbreeQuality::High, options.embreeThreads);
            query = std::make_unique<Lumivex::RayQuery>();
            generator = std::make_unique<Lumivex::RayGenerator>();
            target = std::make_unique<Lumivex::RenderTarget>(unsigned(camera.width), unsigned(camera.height));
            renderer = std::make_unique<Lumivex::Renderer>();
        }
        std::printf("%s: %zu triangles, BVH; %d frames after a warm-up, medians; busy: processor time over wall "
                    "time x %d threads\n",
                    shared->name.c_str(), model.triangles.size(), options.frames, threads);
        std::printf("%-8s %-10s %9s %7s %9s %7s %9s %7s %6s\n", "rays", "query", "MRays/s", "busy", "Embree1", "busy",
                    "Embree16", "busy", "ratio");

        // Each set is kept as LimitedRay, the form Embree takes directly; LibraryRays makes our
        // form from it, so both sides trace the same rays.
        const struct
        {
            const char* name;
            std::vector<LimitedRay> rays;
        } sets[] = {{"camera", CameraRays(camera)}, {"random", RandomRays(model, options.randomRays)}};
        for (const auto& set : sets)
        {
            const std::vector<Lumivex::Ray> ours = LibraryRays(set.rays);
            // Allocated once per ray set and overwritten by each batch, so allocation stays out of
            // the timings.
            std::vector<Lumivex::Hit> hits(ours.size());
            std::unique_ptr<bool[]> occluded(new bool[ours.size()]);
            // First the nearest-hit query, then the any-hit query, over the same rays.
            for (const bool occlusion : {false, true})
            {
                // The lambdas capture by reference, including the loop variable occlusion. That
                // holds because TimeInTurns calls them within this same iteration.
                std::vector<std::function<void()>> batches = {[&] {
                    if (occlusion)
                        query->Occluded(aggregate.get(), ours.data(), occluded.get(), int(ours.size()));
                    else
                        query->Intersect(aggregate.get(), ours.data(), hits.data(), int(ours.size()));
                }};
                if (embree)
                {
                    // The last argument picks the variant: false feeds the Embree1 column, true
                    // the Embree16 one. The order of the two calls matters, because the figures
                    // are picked by position.
                    batches.push_back([&] { embree->TraceLimited(set.rays, occlusion, false); });
                    batches.push_back([&] { embree->TraceLimited(set.rays, occlusion, true); });
                }
                // figures[0] is ours, and [1] and [2] exist only if Embree's batches were added.
                const std::vector<Figure> figures = TimeInTurns(batches, ours.size(), options.frames, threads);
                PrintRow(set.name, occlusion ? "Occluded" : "Intersect", figures[0], embree ? &figures[1] : nullptr,
                         embree ? &figures[2] : nullptr);
            }
        }

        // The trace alone: the renderer's frame of the camera rays, read back.
        const std::vector<Figure> frame = TimeInTurns(
            {[&] {
                // The ray generation is part of the timed batch, unlike the query rows, whose rays
                // are made beforehand. The frame counts as one ray per pixel.
                generator->GeneratePrimary(camera.eye.x, camera.eye.y, camera.eye.z, camera.target.x, camera.target.y,
                                           camera.target.z, camera.up.x, camera.up.y, camera.up.z,
                                           float(camera.width) / float(camera.height), camera.verticalFov,
                                           camera.width, camera.height, 0.0f, 1e30f);
                renderer->Render(scene.get(), aggregate.get(), generator.get(), target.get());
                // Fetching the image inside the batch makes the time include the frame's way back
                // to the host.
                target->GetData();
            }},
            size_t(camera.width) * size_t(camera.height), options.frames, threads);
        // Embree has no counterpart to this row, so its columns and the ratio print as 0.
        PrintRow("camera", "Render", frame[0], nullptr, nullptr);

        // What a small call costs: 16 neighbouring camera rays.
        const std::vector<Lumivex::Ray> few = LibraryRays(std::vector<LimitedRay>(sets[0].rays.begin(),
                                                                                  sets[0].rays.begin() + 16));
        std::vector<Lumivex::Hit> fewHits(few.size());
        std::vector<double> microseconds;
        // Of 1100 calls the first 100 are dropped, which leaves 1000 samples for the median.
        for (int call = 0; call < 11 * 100; ++call)
        {
            // Each call is timed by itself, since the fixed cost of a call is what matters here;
            // with only 16 rays the tracing is a small amount of work.
            Stopwatch watch;
            query->Intersect(aggregate.get(), few.data(), fewHits.data(), int(few.size()));
            // Milliseconds times 1000 are microseconds.
            if (call >= 100) // the first ones warm up
                microseconds.push_back(1000.0 * watch.Milliseconds());
        }
        std::printf("a call of 16 camera rays (Intersect): %.0f us (median of %zu)\n", Median(microseconds),
                    microseconds.size());
    }
}

int main(int argc, char** argv)
{
    return LumivexBench::RunReportingErrors("query-scaling", [&] {
        // Line buffering makes each row appear at once, also through a pipe. It has to be set
        // before anything is written to stdout.
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        Options options = ParseOptions(argc, argv);
        {
            QuietStdout quiet;
            Lumivex::Context::Initialize(Lumivex::Context::CPU);
        }
        // The device can be asked only once the context exists, so this must follow Initialize.
        const int computeUnits =
            int(LumivexCore::Context::Current()->GetDevices().front().getInfo<CL_DEVICE_MAX_COMPUTE_UNITS>());
        // 0 means that no count was given, so Embree gets as many threads as the device has
        // compute units and the two sides compare on equal terms.
        if (options.embreeThreads == 0)
            options.embreeThreads = std::max(1, computeUnits);
        std::printf("OpenCL device: %d compute units; Embree: %d threads\n", computeUnits, options.embreeThreads);
        // Busy shares are taken against the compute units for Embree too: with --embree-threads 4
        // on 8 units, a fully working Embree shows about 50%.
        Run(options, computeUnits);
        // Run's objects are gone once it returns, so none of them is left when the context is
        // released.
        Lumivex::Context::Release();
        return 0;
    });
}
