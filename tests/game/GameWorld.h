#pragma once

// The game's world built the way the game builds it (real models from Data/,
// real physics), without window or tracer, for the rule tests.

#include "Game/Actors/Rules.h"
#include "Game/World/World.h"

namespace GameTest
{
    struct GameWorld
    {
        // Loads the models, populates the world and, unless told otherwise,
        // starts physics. Fails the test when a model is missing.
        explicit GameWorld(bool startPhysics = true);
        ~GameWorld();

        Game::Cast& Cast() { return world.cast; }
        Engine::Scene& Scene() { return *world.scene; }
        Engine::PhysicsWorld& Physics() { return *world.scene->Physics(); }
        Game::Enemy& Enemy(int i) { return *world.cast.enemies[static_cast<size_t>(i)]; }

        Game::SoundBank sounds; // empty: the rules play nothing
        Game::World world;
    };

    // Height of the collision floor under (x, z).
    float FloorBelow(GameWorld& game, float x, float z);

    // A unit vector from `from` towards `to`.
    Engine::Vector4 Towards(const Engine::Vector4& from, const Engine::Vector4& to);
}
