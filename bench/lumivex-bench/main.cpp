// lumivex-bench: build and trace figures of every hierarchy on the shared
// scenes (each from a view of its own and from one where nearly every ray
// hits), ray queries from their primary hits, side by side with Embree, and
// the per-frame refresh cost of the two-level aggregate on a game-like scene.
// A benchmark, not a test: it prints figures and never fails on them.

#include "Lumivex/Lumivex.h"
#include "bench/lumivex-bench/EmbreeReference.h"
#include "bench/lumivex-bench/GameLevel.h"
#include "bench/lumivex-bench/GameScene.h"
#include "bench/lumivex-bench/LitGameFigures.h"
#include "bench/lumivex-bench/Options.h"
#include "bench/lumivex-bench/QuietStdout.h"
#include "bench/lumivex-bench/ReportErrors.h"
#include "bench/lumivex-bench/SceneFigures.h"
#include "bench/lumivex-bench/SharedScenes.h"
#include "bench/lumivex-bench/Timing.h"
#include "Lumivex/Aggregates/AggregateFactory.h"
#include "Lumivex/Context/Context.h"
#include "Lumivex/Rays/RayRecord.h"
#include "Lumivex/Rays/RayGenerator.h"
#include "Lumivex/Render/RenderTarget.h"
#include "Lumivex/Render/Renderer.h"

#include <CL/opencl.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
    using namespace LumivexBench;

    void PrintUsage()
    {
        std::printf(
            "usage: lumivex-bench [options]\n"
            "Prints build and trace figures of every hierarchy on the shared scenes (bunny, sponza,\n"
            "arena), each seen from its view and from a close one where nearly every ray hits, ray\n"
            "queries from the primary hits, Embree's side by side, and the time of one MultiLevel\n"
            "refresh on a game-like scene.\n"
            "Run it from a run-time directory (the build directory or the repository root).\n\n"
            "  --scenes DIR      folder holding bunny/, sponza/, arena/ (default: the nearest shared/scenes\n"
            "                    above the working directory); missing scenes are skipped\n"
            "  --scene NAME      only this scene (repeatable)\n"
            "  --kind NAME       only this hierarchy's rows, by the name they print (\"KD-tree\", \"BVH SAH\",\n"
            "                    \"MultiLevel (1 inst.)\"; repeatable); Embree's rows stay\n"
            "  --frames N        traced frames per figure after one warm-up (default 20; the median is shown)\n"
            "  --builds N        builds per figure (default 3; the median is shown)\n"
            "  --no-embree       skip the Embree reference\n"
            "  --embree-threads N\n"
            "                    threads Embree builds and traces on (default: as many as the OpenCL\n"
            "                    device has compute units, so that both sides use the same processor)\n"
            "  --no-trace        builds only\n"
            "  --no-refresh      skip the game-like refresh figure\n"
            "  --refresh-only    only the game-like refresh figure (no scene builds or traces)\n"
            "  --no-game         skip the game level (Data/Level: level, four demons, fireballs)\n"
            "  --no-queries      skip the ray queries (closest hit and occlusion of ambient-occlusion rays,\n"
            "                    occlusion of shadow rays)\n"
            "  --no-path-tracer  skip the path-tracer example's frame (3 bounces through the ray queries)\n"
            "  --game-only       only the game level\n"
            "  --level DIR       folder of level.fbx, demon.fbx, plasma.fbx (default Data/Level)\n"
            "  --help            this text\n");
    }

    // Reads the arguments from left to right. The last value of a repeated option counts, except
    // that --scene and --kind collect theirs. Switches only turn parts off, so --refresh-only
    // together with --game-only leaves nothing to run. A wrong argument throws, and main's wrapper
    // turns that into a message and exit status 1.
    Options ParseOptions(int argc, char** argv)
    {
        Options options;
        for (int i = 1; i < argc; ++i)
        {
            const std::string arg = argv[i];
            // Moves i, held by reference, onto the value, so the main loop does not read it as an
            // option. Whatever comes next is taken, even text that begins with dashes.
            auto value = [&]() -> std::string {
                if (i + 1 >= argc)
                    throw std::runtime_error("option " + arg + " needs a value");
                return argv[++i];
            };
            // Accepts 1 to 100000 with nothing after the digits. In "12x" strtol stops at the x,
            // so *end is not the terminator; empty text gives 0 and fails the lower bound; a
            // number too large for long comes back as LONG_MAX and fails the upper one.
            auto number = [&]() {
                const std::string text = value();
                char* end = nullptr;
                const long n = std::strtol(text.c_str(), &end, 10);
                if (*end != '\0' || n < 1 || n > 100000)
                    throw std::runtime_error("option " + arg + " needs a positive whole number, not \"" + text + "\"");
                return static_cast<int>(n);
            };
            if (arg == "--help" || arg == "-h")
            {
                PrintUsage();
                std::exit(0);
            }
            else if (arg == "--scenes")
                options.scenesFolder = value();
            else if (arg == "--scene")
                options.sceneNames.push_back(value());
            else if (arg == "--kind")
                options.kindNames.push_back(value());
            else if (arg == "--frames")
                options.frames = number();
            else if (arg == "--builds")
                options.buildRepeats = number();
            else if (arg == "--embree-threads")
                options.embreeThreads = number();
            else if (arg == "--no-embree")
                options.embree = false;
            else if (arg == "--no-trace")
                options.traces = false;
            else if (arg == "--no-refresh")
                options.refresh = false;
            else if (arg == "--refresh-only")
                options.scenes = options.game = false;
            else if (arg == "--no-game")
                options.game = false;
            else if (arg == "--no-queries")
                options.queries = false;
            else if (arg == "--no-path-tracer")
                options.pathTracer = false;
            else if (arg == "--game-only")
                options.scenes = options.refresh = false;
            else if (arg == "--level")
                options.levelFolder = value();
            else
                throw std::runtime_error("unknown option \"" + arg + "\" (see --help)");
        }
        // Searched for only when --scenes gave no folder. It may still be empty afterwards, and
        // main and BenchRefresh both check for that.
        if (options.scenesFolder.empty())
            options.scenesFolder = FindScenesFolder();
        return options;
    }

    // With no --scene every scene is wanted. Names are compared exactly, so an unknown one is no
    // error; it just selects no scene.
    bool Wanted(const Options& options, const std::string& name)
    {
        if (options.sceneNames.empty())
            return true;
        for (const std::string& wanted : options.sceneNames)
            if (wanted == name)
                return true;
        return false;
    }

    using LumivexCore::RayRecord;

    // Random unit directions from the eye, one per pixel: every ray of a tile
    // goes its own way, the worst case for packets.
    std::vector<LumivexTools::HostRay> IncoherentRays(const LumivexTools::PinholeCamera& camera)
    {
        // A fixed seed gives the same rays in each run with the same standard library, so figures
        // of two runs can be compared.
        std::mt19937 random(20261214);
        std::normal_distribution<float> gauss;
        std::vector<LumivexTools::HostRay> rays(std::size_t(camera.width) * camera.height);
        for (LumivexTools::HostRay& ray : rays)
        {
            float x, y, z, length;
            // Three independent normal values, scaled to length 1, give directions spread evenly
            // over the sphere, which three uniform values would not. A draw of nearly no length is
            // repeated, because dividing by it would give useless directions.
            do
            {
                x = gauss(random), y = gauss(random), z = gauss(random);
                length = std::sqrt(x * x + y * y + z * z);
            } while (length < 1e-6f);
            ray.origin = camera.eye;
            ray.direction = {x / length, y / length, z / length};
        }
        return rays;
    }

    // Prints the median time and the rate it gives. Embree's two lists are filled together or not
    // at all, so testing embree1 for emptiness answers for both.
    void PrintGameLine(const char* name, const std::vector<double>& milliseconds, std::size_t rays,
                       const std::vector<double>& embree1, const std::vector<double>& embree16)
    {
        // Milliseconds times 1000 are microseconds, and rays per microsecond are millions per
        // second: 307,200 rays in 20 ms give 15.36.
        const double ours = rays / (Median(milliseconds) * 1000.0);
        if (embree1.empty())
        {
            std::printf("%-34s %8.2f ms %8.2f MRays/s\n", name, Median(milliseconds), ours);
            return;
        }
        const double one = rays / (Median(embree1) * 1000.0), sixteen = rays / (Median(embree16) * 1000.0);
        std::printf("%-34s %8.2f ms %8.2f MRays/s | Embree1 %6.2f (ratio %.2f) | Embree16 %6.2f (ratio %.2f)\n", name,
                    Median(milliseconds), ours, one, ours / one, sixteen, ours / sixteen);
    }

    // The game's frame on its own level: Refresh (with the demons re-sent),
    // GeneratePrimary and Render through the two-level aggregate, textured;
    // each frame after one of Embree's rtcIntersect1 and rtcIntersect16 frames
    // over the same rays and world triangles. Then random directions.
    void BenchGameLevel(const Options& options)
    {
        LumivexCore::Context* context = LumivexCore::Context::Current();
        // Declared before the aggregate so that it is destroyed after it: the aggregate is built
        // over the scene that game holds.
        std::unique_ptr<GameLevel> game;
        std::unique_ptr<LumivexCore::Aggregate> aggregate;
        {
            QuietStdout quiet; // the library's allocation and packing lines
            game = std::make_unique<GameLevel>(context, options.levelFolder);
            aggregate.reset(LumivexCore::CreateAggregate(Lumivex::Aggregate::MultiLevel, context, game->GetScene(),
                                                         "MultiBVH.conf"));
        }
        const LumivexTools::PinholeCamera camera = game->GetCamera();
        std::unique_ptr<EmbreeTracer> embree;
        // Embree's tree is built once over the world triangles and is not rebuilt in the loops
        // below, so its times are for tracing alone.
        if (options.embree)
            embree = std::make_unique<EmbreeTracer>(game->GetWorldTriangles(), EmbreeQuality::High,
                                                    options.embreeThreads);
        const std::vector<LumivexTools::HostRay> primary = LumivexTools::PrimaryRays(camera);
        const std::size_t rayCount = primary.size();
        std::printf("\n== game level: %zu triangles (%d per demon), %d instances, %d textures; %d x %d rays from "
                    "(%g, %g, %g) towards (%g, %g, %g), %d frames after warm-up (median)\n",
                    game->GetWorldTriangles().triangles.size(), game->GetDemonTriangles(), game->GetInstanceCount(),
                    game->GetTextureCount(), camera.width, camera.height, camera.eye.x, camera.eye.y, camera.eye.z,
                    camera.target.x, camera.target.y, camera.target.z, options.frames);
        if (embree)
            std::printf("Embree hits %.0f%% of the rays\n", 100.0 * double(embree->TraceFrame(primary)) / rayCount);

        LumivexCore::RayGenerator generator(context);
        LumivexCore::RenderTarget target(context, uint64_t(camera.width), uint64_t(camera.height));
        LumivexCore::Renderer renderer(context);
        auto point = [](const LumivexTools::Vec3& p, float w) { return LumivexCore::float4{p.x, p.y, p.z, w}; };
        // The order is fixed: the camera decides the rays, Generate writes them and Render traces
        // them. Since Render waits for the trace, a stopwatch around this call covers the whole
        // frame.
        auto frame = [&]() {
            // The cast keeps the aspect ratio from being an integer division, where 640 / 480
            // would be 1 and not 1.33.
            generator.SetCamera(point(camera.eye, 1), point(camera.target, 1), point(camera.up, 0),
                                float(camera.width) / camera.height, camera.verticalFov, camera.width,
                                camera.height, 1e-4f, 1e6f);
            generator.Generate();
            // waits for the trace
            renderer.Render(Lumivex::Aggregate::MultiLevel, game->GetScene(), aggregate.get(), &generator, &target);
        };
        // Adds one time to each list, or none to either without Embree. Each trace has its own
        // stopwatch, so the packet time does not include the single rays.
        auto embreeFrames = [&](const std::vector<LumivexTools::HostRay>& rays, bool coherent,
                                std::vector<double>& one, std::vector<double>& sixteen) {
            if (!embree)
                return;
            Stopwatch single;
            embree->TraceFrame(rays);
            one.push_back(single.Milliseconds());
            Stopwatch packets;
            embree->TraceFrame16(rays, camera.width, camera.height, coherent);
            sixteen.push_back(packets.Milliseconds());
        };
        // One full round goes untimed, so that first-use costs stay out of the medians. The demons
        // come before Refresh because Refresh has to take in their new triangles before the frame
        // is traced.
        game->SkinDemons();
        aggregate->Refresh();
        frame(); // warm-up
        target.GetData();

        std::vector<double> refresh, trace, embree1, embree16;
        // Both sides take turns within each round, so a processor that slows down or speeds up
        // during the run affects their medians alike.
        for (int f = 0; f < options.frames; ++f)
        {
            embreeFrames(primary, true, embree1, embree16);
            // Covers the sending of the demons as well as the Refresh, unlike the figure of
            // BenchRefresh, which leaves the animation outside its watch.
            Stopwatch refreshWatch;
            game->SkinDemons();
            aggregate->Refresh();
            refresh.push_back(refreshWatch.Milliseconds());
            Stopwatch traceWatch;
            frame();
            trace.push_back(traceWatch.Milliseconds());
        }
        std::printf("Refresh (demons re-sent)           %8.2f ms (target <= 2 ms)\n", Median(refresh));
        PrintGameLine("GeneratePrimary + Render, textured", trace, rayCount, embree1, embree16);

        // Lit as the game lights it
        renderer.SetLights(GameLights(camera.eye));
        // Runs the same frame, now with lights set in the renderer. The Embree side gets the list
        // back from the renderer, so both are given the same lights; without Embree its pointer is
        // null.
        BenchLitGame([&] { frame(); }, embree.get(), game->GetWorldTriangles(), camera, primary,
                     renderer.GetLights(), options.frames);
        // Takes the lights away again, so the random directions are traced unlit, like the
        // textured frames above.
        renderer.SetLights({});

        // Incoherent: the same scene, a random direction per pixel
        const std::vector<LumivexTools::HostRay> scattered = IncoherentRays(camera);
        std::vector<RayRecord> records(rayCount);
        for (std::size_t i = 0; i < rayCount; ++i)
            records[i] = {point(scattered[i].origin, 1e-4f), point(scattered[i].direction, 1e6f), {}, {}};
        // Puts the random rays in place of the generated ones. From here on frame() must not be
        // called, since its Generate would write camera rays over them; that is why the loop below
        // calls Render itself. The write is blocking, so it is complete before the first Render.
        context->GetQueue().enqueueWriteBuffer(generator.GetRayBuffer(), CL_TRUE, 0, rayCount * sizeof(RayRecord),
                                               records.data());
        renderer.Render(Lumivex::Aggregate::MultiLevel, game->GetScene(), aggregate.get(), &generator,
                        &target); // warm-up
        std::vector<double> incoherent, incoherent1, incoherent16;
        for (int f = 0; f < options.frames; ++f)
        {
            embreeFrames(scattered, false, incoherent1, incoherent16);
            Stopwatch watch;
            renderer.Render(Lumivex::Aggregate::MultiLevel, game->GetScene(), aggregate.get(), &generator, &target);
            incoherent.push_back(watch.Milliseconds());
        }
        PrintGameLine("Render, random direction per pixel", incoherent, rayCount, incoherent1, incoherent16);
    }

    void BenchRefresh(const Options& options)
    {
        // With no folder the path stays empty, since adding to it would point at the root of the
        // file system. An empty path and a missing file both lead to the generated level.
        const std::string arena = options.scenesFolder.empty() ? "" : options.scenesFolder + "/arena/arena.obj";
        const bool haveArena = !arena.empty() && std::filesystem::exists(arena);
        GameScene game(haveArena ? LumivexTools::LoadModel(arena) : GeneratedLevel());
        std::printf("\n== MultiLevel refresh: level %s, 4 Dynamic nodes of %d triangles, %d instances, %d triangles\n",
                    haveArena ? "arena" : "generated (arena missing)", game.GetDynamicTriangles() / 4,
                    game.GetInstanceCount(), game.GetTriangleCount());
        Lumivex::Aggregate aggregate(Lumivex::Aggregate::MultiLevel, game.GetScene(), "MultiBVH.conf");
        std::vector<double> refresh;
        // The first ten frames are warm-up and are not recorded; then come five for each traced
        // frame asked for, so --frames 20 runs 110 and keeps 100. As --frames is at least 1, it
        // leaves the median five values or more.
        for (int frame = 1; frame <= 10 + 5 * options.frames; ++frame)
        {
            game.Animate(frame);
            Stopwatch watch;
            aggregate.Refresh();
            if (frame > 10)
                refresh.push_back(watch.Milliseconds());
        }
        std::printf("one Refresh: median %.3f ms over %zu frames (target <= 2 ms)\n", Median(refresh), refresh.size());
    }
}

int main(int argc, char** argv)
{
    return LumivexBench::RunReportingErrors("lumivex-bench", [&] {
        // Has to come before the first output, because setvbuf may only be called on a stream not
        // yet used.
        std::setvbuf(stdout, nullptr, _IOLBF, 0); // figures appear as they are measured
        // Comes before the OpenCL setup, so --help and wrong options end the run without it.
        Options options = ParseOptions(argc, argv);
        std::printf("lumivex-bench: scenes from \"%s\"\n",
                    options.scenesFolder.empty() ? "(none found)" : options.scenesFolder.c_str());
        Lumivex::Context::Initialize(Lumivex::Context::CPU);
        const cl_uint computeUnits =
            LumivexCore::Context::Current()->GetDevices().front().getInfo<CL_DEVICE_MAX_COMPUTE_UNITS>();
        // 0 means that --embree-threads was not given, since number() refuses 0. A device with 16
        // compute units gives 16 threads, and max keeps the count at 1 or more.
        if (options.embreeThreads == 0)
            options.embreeThreads = int(std::max(1u, computeUnits));
        std::printf("OpenCL device: %u compute units; Embree: %d threads\n", computeUnits, options.embreeThreads);
        for (const SharedScene& shared : SharedScenes())
        {
            if (!options.scenes || !Wanted(options, shared.name))
                continue;
            const std::string path = options.scenesFolder + "/" + shared.relativePath;
            // The folder is tested first, because with none found the path would be "/bunny/..."
            // and could be looked up at the root.
            if (options.scenesFolder.empty() || !std::filesystem::exists(path))
            {
                std::printf("\n== %s: skipped, \"%s\" is missing\n", shared.name.c_str(), path.c_str());
                continue;
            }
            BenchScene(options, shared, path);
        }
        if (options.game)
            BenchGameLevel(options);
        if (options.refresh)
            BenchRefresh(options);
        // Comes last, after the benchmarks have returned and destroyed their scenes and
        // aggregates, which use the context.
        Lumivex::Context::Release();
        return 0;
    });
}
