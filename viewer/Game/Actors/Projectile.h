#pragma once

#include <array>

#include "Engine/Math/Vector4.h"
#include "Engine/Scene/Entity.h"

namespace Engine
{
    class PhysicsWorld;
}

namespace Game
{
    struct alignas(16) Projectile
    {
        Engine::Entity* entity = nullptr;
        bool active = false;
        Engine::Vector4 position{-1000.0f, -1000.0f, -1000.0f, 1.0f};
        Engine::Vector4 direction{-1.0f, -1.0f, -1.0f, 0.0f};
        float speed = 0.0f;
        float travelled = 0.0f; // since the last throw
    };

    constexpr float ProjectileBound = 500.0f;    // outside [-500, 500] on any axis: gone
    constexpr float WallTestAfter = 25.0f;       // units travelled before walls are probed
    constexpr float WallDistance = 5.0f;         // nearer than this to a surface: gone
    constexpr float ProjectileHitRadius = 10.0f; // nearer than this to the eye: a hit
    const Engine::Vector4 ParkedPosition{-1000.0f, -1000.0f, -1000.0f, 1.0f};

    // The 16 unit directions every projectile probes walls along, drawn once
    // from a Mersenne Twister seeded with the clock.
    using ProbeDirections = std::array<Engine::Vector4, 16>;
    ProbeDirections MakeProbeDirections();

    // Flies an active projectile (and retires it when it leaves the play box
    // or comes near a wall), parks an inactive one, and puts the position on
    // the entity for the next scene update.
    void UpdateProjectile(Projectile& projectile, float dt, const Engine::PhysicsWorld& physics,
                          const ProbeDirections& probes);

    // True, and the projectile retires, when it is within 10 units of `point`.
    bool HitTest(Projectile& projectile, const Engine::Vector4& point);
}
