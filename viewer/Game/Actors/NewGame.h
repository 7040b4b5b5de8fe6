#pragma once

// Starting a new game in the world that is already built: the actors go back
// to how creation left them, with the same entities, models, library nodes
// and physics objects (nothing is loaded or rebuilt).

#include "Game/Actors/Cast.h"

namespace Engine
{
    class PhysicsWorld;
}

namespace Game
{
    // Where the player stands at the start of a game.
    const Engine::Vector4 PlayerStart{0.0f, 50.0f, 0.0f, 1.0f};

    // Player: full health, gun cooling down as at creation, no request, no
    // shots counted, standing still at the start. Enemies: at home, standing
    // still, not alerted, idle with the think timer full, full health, facing
    // +z, back in the simulation if they died, posed at the start of clip 0.
    // Projectiles: all parked and inactive, on the free list in index order.
    void ResetCast(Cast& cast, Engine::PhysicsWorld& physics);
}
