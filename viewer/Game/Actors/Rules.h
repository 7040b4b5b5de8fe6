#pragma once

// The rules applied in every simulation step: the player's gun, the enemies'
// decisions and throws, and the step itself in its fixed order.

#include <vector>

#include "Engine/Scene/Scene.h"
#include "Game/Actors/Cast.h"
#include "Game/GameState.h"

namespace Game
{
    constexpr float ShotDamage = 20.0f;
    constexpr float ShotRadius = 50.0f;      // living enemies this near the hit point take damage
    constexpr float ProjectileDamage = 10.0f;
    constexpr float ProjectileSpeed = 1000.0f;

    // What happened in a step, for the end-screen rules and the console.
    struct StepOutcome
    {
        bool playerDead = false;
        bool enemiesDead = false;
        bool shotFired = false;
        bool shotHit = false;
        float hitDistance = 0.0f;
        Engine::Vector4 hitPoint;   // where a shot that hit something landed
        int enemiesHit = 0;
        int projectilesThrown = 0;
        std::vector<const Enemy*> throwers;
        int playerHits = 0;
        std::vector<Engine::Vector4> hitsFrom; // per hit on the player: the way back to its thrower (unit, w 0)
        std::vector<const Enemy*> killed;
    };

    // What one fire step did.
    struct ShotReport
    {
        bool fired = false;
        bool hit = false;
        float distance = 0.0f;
        int enemiesHit = 0;
    };

    // Where a shot from the eye along `forward` lands: whether the ray hits
    // anything, how far away, and the living enemies within ShotRadius of the
    // hit point (none when it hits nothing).
    struct ShotAim
    {
        bool hit = false;
        float distance = 0.0f;
        std::vector<Enemy*> inReach;
    };
    ShotAim AimShot(const Cast& cast, const Engine::PhysicsWorld& physics, const Engine::Vector4& eye,
                    const Engine::Vector4& forward);

    // Counts down the cooldown; on a pending request with the gun ready, casts
    // a ray from the eye (AimShot): whatever it hits alerts every enemy and
    // damages those in reach. Clears the request.
    ShotReport PlayerFireStep(Cast& cast, const Engine::PhysicsWorld& physics, const Engine::Vector4& eye,
                              const Engine::Vector4& forward, float dt);

    // Death first (clip 3, body out of the world, die sound, once); otherwise
    // the think timer, and when it runs out a decision: think, or (alerted,
    // not already attacking, rand() odd) throw at the eye; then the turn.
    enum class EnemyEvent { None, Died, Threw };
    EnemyEvent UpdateEnemy(Cast& cast, Enemy& enemy, Engine::PhysicsWorld& physics, const Engine::Vector4& eye, float dt);

    // A living enemy's model turns, in yaw only: along its walk while it
    // wanders, else towards the eye once alerted; otherwise it keeps its heading.
    void TurnEnemy(Enemy& enemy, const Engine::Vector4& eye);

    // Idle (rand() even) or wander in a random horizontal direction.
    void Think(Enemy& enemy);

    // Attack: stand still and throw the projectile at the back of the free
    // list (none when it is empty) from 10 units above the body at the eye.
    // Returns true when a projectile left the free list.
    bool ThrowProjectile(Cast& cast, Enemy& enemy, const Engine::Vector4& eye);


    // One simulation step of 1/60 s: scene (physics, then entities), parked
    // projectiles, flying ones (hits on the eye), the gun, the enemies.
    StepOutcome SimulationStep(Engine::Scene& scene, Cast& cast, const Engine::Vector4& eye,
                               const Engine::Vector4& forward);

    // Lost when the player died, Won when every enemy did (Won wins a tie).
    // Returns true when the state changed to an end screen.
    bool ApplyStepOutcome(const StepOutcome& outcome, GameState& state);
}
