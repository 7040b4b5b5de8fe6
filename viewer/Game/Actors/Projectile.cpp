/*
 * Flies the pooled projectiles and decides when they retire, at the edge of the play box, near a
 * surface or on a hit. Retiring only clears `active`: the projectile keeps its last position until
 * the next UpdateProjectile call parks it.
 */
#include "Game/Actors/Projectile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "Physics/PhysicsWorld.h"

namespace Game
{
    ProbeDirections MakeProbeDirections()
    {
        std::mt19937 generator(static_cast<std::mt19937::result_type>(
            std::chrono::system_clock::now().time_since_epoch().count()));
        ProbeDirections directions;
        for (Engine::Vector4& direction : directions)
        {
            float u1 = std::generate_canonical<float, 32>(generator);
            float u2 = std::generate_canonical<float, 32>(generator);
            float phi = 6.283184f * u1;
            // Makes the cosine of theta uniform over -1 to 1, which spreads directions evenly over
            // the sphere; a uniform theta would crowd the poles. For example, u2 = 0.5 gives a
            // right angle, on the equator.
            float theta = std::acos(1.0f - 2.0f * u2);
            direction = {std::cos(phi) * std::sin(theta), std::sin(phi) * std::sin(theta), std::cos(theta), 0.0f};
        }
        return directions;
    }

    namespace
    {
        bool OutsidePlayBox(const Engine::Vector4& p)
        {
            for (int axis = 0; axis < 3; ++axis)
                if (p[axis] > ProjectileBound || p[axis] < -ProjectileBound)
                    return true;
            return false;
        }

        float NearestSurface(const Engine::Vector4& from, const Engine::PhysicsWorld& physics,
                             const ProbeDirections& probes)
        {
            // Also the result when no ray hits, far above WallDistance, so open space never
            // retires a projectile.
            float nearest = 10000.0f;
            for (const Engine::Vector4& direction : probes)
            {
                float distance = -1.0f;
                if (physics.RayTest(from, direction, distance))
                    nearest = std::min(distance, nearest);
            }
            return nearest;
        }
    }

    void UpdateProjectile(Projectile& projectile, float dt, const Engine::PhysicsWorld& physics,
                          const ProbeDirections& probes)
    {
        if (projectile.active)
        {
            projectile.travelled += projectile.speed * dt;
            projectile.position = projectile.position + projectile.direction * (projectile.speed * dt);
            if (OutsidePlayBox(projectile.position))
                projectile.active = false;
            // The cheap distance test comes first and spares the 16 ray tests early in a flight.
            // At speed 50 and dt 0.5, the first step reaches exactly 25 and skips them; the second
            // probes.
            if (projectile.travelled > WallTestAfter &&
                NearestSurface(projectile.position, physics, probes) < WallDistance)
                projectile.active = false;
        }
        else
        {
            projectile.position = ParkedPosition;
        }

        Engine::Transform& transform = *projectile.entity->GetTransform();
        transform.position = projectile.position;
        transform.clean = false;
    }

    bool HitTest(Projectile& projectile, const Engine::Vector4& point)
    {
        // The length includes w, so `point` needs w = 1 like the position, or the difference would
        // count as distance.
        if (Engine::Length4(projectile.position - point) < ProjectileHitRadius)
        {
            projectile.active = false;
            return true;
        }
        return false;
    }
}
