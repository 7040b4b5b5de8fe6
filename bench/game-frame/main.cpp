// Times the parts of one game frame on the game's own world, without a
// window: Aggregate::Refresh, ray generation and trace, read-back, the render
// bridge (gather, then streams and SetData of the animated demons) and one
// simulation step, with the player in the arena looking at a demon and the
// demons animating. Prints medians over the frames. Run from the build
// directory: ./bench/game-frame/game-frame [--frames N] [--device cpu|gpu|auto]

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include "Game/Actors/Rules.h"
#include "Game/Bridge/RenderBridge.h"
#include "Game/Bridge/RenderNodes.h"
#include "Game/Startup/Device.h"
#include "Game/World/World.h"
#include "lumivex-bench/QuietStdout.h"
#include "lumivex-bench/Timing.h"

using LumivexBench::Median;
using LumivexBench::Stopwatch;

namespace
{
    // Parallel vectors of milliseconds, one entry per measured frame in each. Index i means the
    // same frame in all six, which the per-frame sum at the end relies on.
    struct Times
    {
        std::vector<double> refresh, trace, readBack, gather, bridge, step;
    };

}

int main(int argc, char** argv)
{
    int frames = 120;
    Game::DeviceChoice device = Game::DeviceChoice::Auto;
    for (int i = 1; i < argc; ++i)
    {
        // An option counts only when a value follows it, so a trailing "--frames" falls through to
        // the usage text. atoi gives 0 for text that is not a number, and max raises that to 1, so
        // at least one frame is measured and no median is taken over an empty list.
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
            frames = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--device") && i + 1 < argc)
        {
            std::string kind = argv[++i];
            // A word other than cpu or gpu selects Auto without an error.
            device = kind == "cpu" ? Game::DeviceChoice::Cpu : kind == "gpu" ? Game::DeviceChoice::Gpu
                                                                             : Game::DeviceChoice::Auto;
        }
        else
        {
            std::cout << "usage: game-frame [--frames N] [--device auto|gpu|cpu]\n";
            // strcmp gives 0 on a match, so --help exits with 0 and an unknown or incomplete
            // option with 2.
            return std::strcmp(argv[i], "--help") ? 2 : 0;
        }
    }

    // The library and the loader talk on standard output at every build and
    // refresh: that goes to /dev/null until the figures are printed.
    auto quiet = std::make_unique<LumivexBench::QuietStdout>();

    // Declared before the world, so it is destroyed after it, on the early return as well.
    Game::SoundBank sounds;
    auto world = std::make_unique<Game::World>();
    std::string failed;
    std::string error;
    bool ready = Game::LoadModels(*world, "", failed);
    if (ready)
    {
        Game::PopulateWorld(*world, sounds);
        ready = Game::InitializeDevice(device, error);
    }
    if (!ready)
    {
        quiet.reset();
        // A non-empty failed names the model that did not load; otherwise the message is the one
        // InitializeDevice left in error.
        std::cerr << "game-frame: " << (failed.empty() ? error : "cannot load " + failed)
                  << " (run from the build directory)\n";
        return 1;
    }
    Game::RenderBridge bridge;
    Game::CreateCamera(*world, static_cast<float>(Game::StartWidth) / Game::StartHeight);
    Game::RenderList startupList;
    bridge.CreateRenderNodes(*world->scene, world->camera, startupList);
    bridge.CreateAggregate();
    world->scene->StartPhysics();

    Engine::PerspectiveCamera& camera = Game::CameraOf(*world);
    Game::Cast& cast = world->cast;
    Game::RenderList frameList;
    Times times;
    // These first frames run in full but are not recorded: with 120 frames the loop runs 130 times
    // and stores 120 entries.
    const int warmUp = 10;
    for (int frame = 0; frame < warmUp + frames; ++frame)
    {
        // The player stands still and watches Enemy01 wander about.
        const Engine::Vector4 eye = cast.player.Character()->Position() + Engine::Vector4{0, 25, 0, 0};
        camera.eye = eye;
        // The target lies one unit from the eye towards the demon, so the direction computed from
        // it below has the same heading.
        camera.target = eye + Engine::Normalize3(cast.enemies[0]->Character()->Position() - eye);
        camera.target.w = 1.0f;
        camera.direction = Engine::Normalize3(camera.target - eye);
        // The camera fields were written directly, so the flag is cleared by hand before the
        // camera is used for tracing.
        camera.viewValid = false;

        // Each stopwatch starts where it is declared and is read straight after its stage, so the
        // stages do not overlap.
        Stopwatch refresh;
        bridge.Refresh();
        double refreshMs = refresh.Milliseconds();
        Stopwatch trace;
        bridge.Trace(camera);
        double traceMs = trace.Milliseconds();
        Stopwatch readBack;
        bridge.Pixels();
        double readBackMs = readBack.Milliseconds();
        Stopwatch gather;
        frameList.clear();
        Game::GatherRenderList(*world->scene, world->camera, frameList);
        double gatherMs = gather.Milliseconds();
        // From here to the end of the loop body this stopwatch hides the render bridge of the same
        // name; calls on the render bridge must come earlier.
        Stopwatch bridge;
        Game::UpdateRenderNodes(frameList);
        double bridgeMs = bridge.Milliseconds();
        Stopwatch step;
        // Demons in any state but Wander get a negative timer before the step; wandering ones keep
        // theirs. The loop is counted in the step time.
        for (auto& enemy : cast.enemies)
            enemy->thinkTimer = enemy->state == Game::Wander ? enemy->thinkTimer : -1.0f; // keep them walking
        Game::SimulationStep(*world->scene, cast, eye, camera.direction);
        double stepMs = step.Milliseconds();

        if (frame >= warmUp)
        {
            times.refresh.push_back(refreshMs);
            times.trace.push_back(traceMs);
            times.readBack.push_back(readBackMs);
            times.gather.push_back(gatherMs);
            times.bridge.push_back(bridgeMs);
            times.step.push_back(stepMs);
        }
    }

    // Text still buffered in cout has to leave while output is muted, or it would appear among the
    // figures.
    std::cout.flush();
    quiet.reset();
    std::printf("game-frame: the game's world, 640 x 480, medians of %d frames after %d warm-up\n", frames,
                 warmUp);
    // Sums each frame first and takes the median afterwards, which can differ from adding the
    // medians: stages of 1, 2, 9 and 9, 1, 2 ms have medians 2 and 2, but their sums 10, 3, 11
    // have median 10.
    std::vector<double> total;
    for (int i = 0; i < frames; ++i)
        total.push_back(times.refresh[i] + times.trace[i] + times.readBack[i] + times.gather[i] + times.bridge[i] +
                        times.step[i]);
    auto print = [](const char* name, const std::vector<double>& values) {
        std::printf("  %-38s %7.2f ms\n", name, Median(values));
    };
    print("Aggregate::Refresh", times.refresh);
    print("GeneratePrimary + Render (title)", times.trace);
    print("RenderTarget::GetData", times.readBack);
    print("render list gather", times.gather);
    print("UpdateRenderNodes (streams, SetData)", times.bridge);
    print("one simulation step", times.step);
    print("sum (a frame without presentation)", total);
    // Both figures use the trace time alone. At a median of 4 ms this prints 1000 / 4 = 250 FPS
    // and 307.2 / 4 = 76.8 MRays/s. The 640 x 480 is written out here and in the heading, apart
    // from Game::StartWidth and StartHeight.
    std::printf("  the title would read                   FPS %.2f, MRays/s %.2f\n", 1000.0 / Median(times.trace),
                640.0 * 480.0 / 1000.0 / Median(times.trace));
    quiet = std::make_unique<LumivexBench::QuietStdout>(); // the teardown talks too

    // Physics stops while the scene still exists; the context is released before the world is
    // destroyed.
    world->scene->StopPhysics();
    Lumivex::Context::Release();
    world.reset();
    return 0;
}
