/*
 * Builds the game's world for a rule test and, when asked, keeps physics running for the fixture's
 * lifetime; two helpers give floor heights and aiming directions.
 */
#include "GameWorld.h"

#include <gtest/gtest.h>

#include "Physics/PhysicsWorld.h"

namespace GameTest
{
    GameWorld::GameWorld(bool startPhysics)
    {
        std::string failed;
        EXPECT_TRUE(Game::LoadModels(world, "", failed)) << "cannot load " << failed;
        // EXPECT_TRUE does not leave the constructor, so this return is what keeps a world with a
        // missing model from being populated.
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

    float FloorBelow(GameWorld& game, float x, float z)
    {
        float distance = -1.0f;
        EXPECT_TRUE(game.Physics().RayTest({x, 200, z, 1}, {0, -1, 0, 0}, distance)) << "no floor under " << x << ", " << z;
        return 200.0f - distance;
    }

    Engine::Vector4 Towards(const Engine::Vector4& from, const Engine::Vector4& to)
    {
        return Engine::Normalize3(to - from);
    }
}
