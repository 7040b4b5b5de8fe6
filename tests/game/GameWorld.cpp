#include "GameWorld.h"

#include <gtest/gtest.h>

#include "Physics/PhysicsWorld.h"

namespace GameTest
{
    GameWorld::GameWorld(bool startPhysics)
    {
        std::string failed;
        EXPECT_TRUE(Game::LoadModels(world, "", failed)) << "cannot load " << failed;
        if (!failed.empty())
            return;
        Game::PopulateWorld(world, sounds);
        if (startPhysics)
            world.scene->StartPhysics();
    }

    GameWorld::~GameWorld()
    {
        if (world.scene->PhysicsRunning())
            world.scene->StopPhysics();
    }

    Engine::Vector4 Towards(const Engine::Vector4& from, const Engine::Vector4& to)
    {
        return Engine::Normalize3(to - from);
    }
}
