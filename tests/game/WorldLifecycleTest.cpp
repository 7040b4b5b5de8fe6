// The whole world from Data/ through the game's start-up, a few hundred steps
// of play with shots, throws and traced frames, and the game's teardown. Run
// under the sanitizer build (LUMIVEX_SANITIZE) it proves the shutdown order:
// the entity tree releases library handles and resource references after the
// context is gone and before the managers.

#include <gtest/gtest.h>

#include <cstdlib>

#include "Game/Actors/Rules.h"
#include "Game/Bridge/RenderBridge.h"
#include "Game/Bridge/RenderNodes.h"
#include "Game/Startup/Device.h"
#include "Game/World/World.h"

using namespace Game;

TEST(WorldLifecycle, PlayAndTearDownInTheGamesOrder)
{
    SoundBank sounds;
    auto world = std::make_unique<World>();
    world->OpenLogFile("Output.log");
    std::string failed;
    ASSERT_TRUE(LoadModels(*world, "", failed)) << failed;
    PopulateWorld(*world, sounds);
    // The world seeds the enemies' decisions with the clock; about one seed in
    // five hundred has no enemy throw in these six seconds, so the test fixes it.
    std::srand(1);

    std::string error;
    ASSERT_TRUE(InitializeDevice(DeviceChoice::Cpu, error)) << error;
    RenderBridge bridge;
    CreateCamera(*world, static_cast<float>(StartWidth) / StartHeight);
    RenderList startupList;
    bridge.CreateRenderNodes(*world->scene, world->camera, startupList);
    bridge.CreateAggregate();
    world->scene->StartPhysics();

    Engine::PerspectiveCamera& camera = CameraOf(*world);
    Cast& cast = world->cast;
    int shots = 0;
    int throws = 0;
    RenderList frameList;
    for (int step = 0; step < 360; ++step)
    {
        const Engine::Vector4 eye = cast.player.Character()->Position() + Engine::Vector4{0, 25, 0, 0};
        camera.eye = eye;
        camera.target = eye + Engine::Normalize3(cast.enemies[step / 90 % 4]->Character()->Position() - eye);
        camera.target.w = 1.0f;
        camera.direction = Engine::Normalize3(camera.target - eye);
        camera.viewValid = false;

        if (step % 30 == 0) // a traced frame now and then, as the game does every frame
        {
            bridge.Refresh();
            bridge.Trace(camera);
            bridge.Pixels();
            frameList.clear();
            GatherRenderList(*world->scene, world->camera, frameList);
            UpdateRenderNodes(frameList);
        }

        cast.player.fireRequest = true;
        for (auto& enemy : cast.enemies)
            enemy->alerted = 1; // so decisions throw
        StepOutcome outcome = SimulationStep(*world->scene, cast, eye, camera.direction);
        shots += outcome.shotFired;
        throws += outcome.projectilesThrown;
        cast.player.health = 100.0f; // keep playing
    }
    EXPECT_GT(shots, 5);
    EXPECT_GT(throws, 0);
    EXPECT_EQ(64u, cast.freeList.size() + cast.activeList.size());

    // The game's shutdown order.
    world->scene->StopPhysics();
    Lumivex::Context::Release();
    world.reset();
}
