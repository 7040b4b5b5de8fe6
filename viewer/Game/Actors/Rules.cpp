/*
 * Advances the game by one fixed step and decides whether it has ended. SimulationStep runs the
 * scene, the projectiles, the gun and the enemies in that order and gathers the results in a
 * StepOutcome, from which ApplyStepOutcome sets the game state. Projectiles circulate between the
 * cast's two lists: ThrowProjectile moves one from the free list to the active list, and the
 * flight loop gives it back once it is inactive. Because the gun runs before the enemies, a fatal
 * shot becomes a death within the same step.
 */
#include "Game/Actors/Rules.h"

#include <cstdlib>

#include "Game/Actors/Sounds.h"
#include "Physics/PhysicsWorld.h"

namespace Game
{
    ShotAim AimShot(const Cast& cast, const Engine::PhysicsWorld& physics, const Engine::Vector4& eye,
                    const Engine::Vector4& forward)
    {
        ShotAim aim;
        float distance = -1.0f;
        aim.hit = physics.RayTest(eye, forward, distance);
        aim.distance = distance;
        if (!aim.hit)
            return aim;
        const Engine::Vector4 hitPoint = eye + forward * distance;
        // Reach is measured from the hit point to the enemy's body position, with no test for
        // walls between: a shot landing 40 units from a demon counts, one at exactly 50 does not.
        for (const auto& enemy : cast.enemies)
            if (Engine::Length4(enemy->Character()->Position() - hitPoint) < ShotRadius && enemy->health > 0.0f)
                aim.inReach.push_back(enemy.get());
        return aim;
    }

    ShotReport PlayerFireStep(Cast& cast, const Engine::PhysicsWorld& physics, const Engine::Vector4& eye,
                              const Engine::Vector4& forward, float dt)
    {
        ShotReport report;
        Player& player = cast.player;
        player.cooldown -= dt;
        if (player.fireRequest && player.cooldown <= 0.0f)
        {
            // The cooldown is set, not added to, so time spent waiting below zero earns no extra
            // shots. At 0.5 s and steps of 1/60 s that is about 30 steps between shots.
            player.cooldown = player.fireInterval;
            player.fireRequest = false;
            ++player.shotsFired;

            const ShotAim aim = AimShot(cast, physics, eye, forward);
            player.fireSound.Replay();
            report.fired = true;
            report.hit = aim.hit;
            report.distance = aim.distance;
            if (aim.hit)
                for (auto& enemy : cast.enemies)
                    enemy->alerted = 1;
            for (Enemy* enemy : aim.inReach)
            {
                enemy->hitSound.PlayAt(enemy->Character()->Position());
                // Health may drop to zero or below here; UpdateEnemy clamps it and handles the
                // death. From 100, five hits of 20 kill.
                enemy->health -= ShotDamage;
                ++report.enemiesHit;
            }
        }
        // Also drops a request that came during the cooldown, so an early click is not saved up
        // for later.
        player.fireRequest = false;
        return report;
    }

    namespace
    {
        // Keeps the two copies of the walk in step: the character's direction drives the body,
        // while TurnEnemy reads walkVector to turn the model.
        void SetWalk(Enemy& enemy, const Engine::Vector4& walk)
        {
            enemy.walkVector = walk;
            enemy.Character()->SetWalkDirection({walk.x, walk.y, walk.z, 0.0f});
        }
    }

    void Think(Enemy& enemy)
    {
        if (std::rand() % 2 == 0)
        {
            enemy.state = Idle;
            SwitchClip(enemy, IdleClip);
            SetWalk(enemy, {0.0f, 0.0f, 0.0f, 1.0f});
            return;
        }
        enemy.state = Wander;
        SwitchClip(enemy, WanderClip);
        float x = static_cast<float>(std::rand() % 1000 - 500);
        float z = static_cast<float>(std::rand() % 1000 - 500);
        Engine::Vector4 walk{x, 0.0f, z, 1.0f};
        // Scales the random direction to a length of about 2, so the draw sets only the heading: x
        // = 300, z = -400 gives roughly (1.2, 0, -1.6).
        SetWalk(enemy, walk * (1.0f / Engine::Length4(walk)) * 2.0f);
    }

    bool ThrowProjectile(Cast& cast, Enemy& enemy, const Engine::Vector4& eye)
    {
        // State, clip and standstill come before the free list check, so an enemy that finds no
        // projectile still goes through the attack pose. The Attack state also makes UpdateEnemy
        // choose Think at the next decision, so two throws never follow directly on each other.
        enemy.state = Attack;
        SwitchClip(enemy, AttackClip);
        enemy.walkVector = {0.0f, 0.0f, 0.0f, 1.0f};
        enemy.Character()->SetWalkDirection({0.0f, 0.0f, 0.0f, 0.0f});
        if (cast.freeList.empty())
            return false;

        Projectile* projectile = cast.freeList.back();
        cast.freeList.pop_back();
        Engine::Vector4 start = enemy.Character()->Position() + Engine::Vector4{0.0f, 10.0f, 0.0f, 0.0f};
        Engine::Vector4 towardsEye = eye - start;
        float length = Engine::Length4(towardsEye);
        projectile->active = true;
        projectile->position = start;
        // An eye exactly at the start has no direction: the fireball then
        // stays put until the eye's hit test takes it.
        projectile->direction = length > 0.0f ? towardsEye * (1.0f / length) : Engine::Vector4{};
        // Copied at the throw: a later change of the cast's speed leaves fireballs already in the
        // air as they are.
        projectile->speed = cast.fireballSpeed;
        projectile->travelled = 0.0f;
        cast.activeList.push_back(projectile);
        enemy.fireSound.PlayAt(start);
        return true;
    }

    void TurnEnemy(Enemy& enemy, const Engine::Vector4& eye)
    {
        const Engine::Vector4& walk = enemy.walkVector;
        if (enemy.state == Wander && (walk.x != 0.0f || walk.z != 0.0f))
            Face(enemy, HeadingTowards(walk.x, walk.z));
        else if (enemy.alerted)
        {
            const Engine::Vector4 towards = eye - enemy.Character()->Position();
            if (towards.x != 0.0f || towards.z != 0.0f)
                Face(enemy, HeadingTowards(towards.x, towards.z));
        }
    }

    EnemyEvent UpdateEnemy(Cast& cast, Enemy& enemy, Engine::PhysicsWorld& physics, const Engine::Vector4& eye,
                           float dt)
    {
        if (enemy.health <= 0.0f)
        {
            enemy.health = 0.0f;
            // The Dead state makes the steps below run once, although this branch is entered in
            // every step after the death.
            if (enemy.state == Dead)
                return EnemyEvent::None;
            enemy.state = Dead;
            SwitchClip(enemy, DeadClip);
            // The character record is still read for the sound's position afterwards, so removal
            // must leave it alive.
            physics.RemoveCharacter(enemy.Character());
            enemy.dieSound.PlayAt(enemy.Character()->Position());
            return EnemyEvent::Died;
        }

        enemy.thinkTimer -= dt;
        if (enemy.thinkTimer < 0.0f)
        {
            enemy.thinkTimer = enemy.thinkInterval;
            // An alerted enemy that is not attacking throws in about half of its decisions; Think
            // splits the other half between idling and wandering, about a quarter each.
            if (!enemy.alerted || enemy.state == Attack || std::rand() % 2 == 0)
                Think(enemy);
            else if (ThrowProjectile(cast, enemy, eye))
            {
                TurnEnemy(enemy, eye);
                return EnemyEvent::Threw;
            }
        }
        TurnEnemy(enemy, eye);
        return EnemyEvent::None;
    }

    StepOutcome SimulationStep(Engine::Scene& scene, Cast& cast, const Engine::Vector4& eye,
                               const Engine::Vector4& forward)
    {
        const float dt = StepSeconds;
        Engine::PhysicsWorld& physics = *scene.Physics();
        // Needs the probe directions to exist already, so at least one projectile must have been
        // created before the first step.
        const ProbeDirections& probes = *cast.probes;
        StepOutcome outcome;

        scene.Update(dt);
        // Comes before the flight loop, so a projectile retired there is first parked in the next
        // step.
        for (Projectile* parked : cast.freeList)
            UpdateProjectile(*parked, dt, physics, probes);

        for (size_t i = 0; i < cast.activeList.size();)
        {
            Projectile* projectile = cast.activeList[i];
            UpdateProjectile(*projectile, dt, physics, probes);
            if (HitTest(*projectile, eye))
            {
                // Back along the fireball's flight: where it came from.
                const Engine::Vector4 from{-projectile->direction.x, -projectile->direction.y,
                                           -projectile->direction.z, 0.0f};
                DamagePlayer(cast.player, ProjectileDamage);
                ++outcome.playerHits;
                outcome.hitsFrom.push_back(from);
            }
            if (!projectile->active)
            {
                cast.freeList.push_back(projectile);
                // Erasing keeps the throwing order and moves the next projectile into slot i,
                // which is why i advances only in the other branch.
                cast.activeList.erase(cast.activeList.begin() + static_cast<std::ptrdiff_t>(i));
            }
            else
            {
                ++i;
            }
        }

        ShotReport shot = PlayerFireStep(cast, physics, eye, forward, dt);
        outcome.shotFired = shot.fired;
        outcome.shotHit = shot.hit;
        outcome.hitDistance = shot.distance;
        if (shot.hit)
        {
            outcome.hitPoint = eye + forward * shot.distance;
            outcome.hitPoint.w = 1.0f;
        }
        outcome.enemiesHit = shot.enemiesHit;

        // Holds until a living enemy is found, so a cast without enemies counts as all dead.
        // Health is read after UpdateEnemy, so a kill counts in its own step.
        outcome.enemiesDead = true;
        for (auto& enemy : cast.enemies)
        {
            EnemyEvent event = UpdateEnemy(cast, *enemy, physics, eye, dt);
            if (event == EnemyEvent::Died)
                outcome.killed.push_back(enemy.get());
            else if (event == EnemyEvent::Threw)
            {
                ++outcome.projectilesThrown;
                outcome.throwers.push_back(enemy.get());
            }
            if (enemy->health > 0.0f)
                outcome.enemiesDead = false;
        }
        outcome.playerDead = !(cast.player.health > 0.0f);
        return outcome;
    }

    bool ApplyStepOutcome(const StepOutcome& outcome, GameState& state)
    {
        GameState before = state;
        if (outcome.playerDead)
            state = Lost;
        if (outcome.enemiesDead)
            state = Won;
        // False when the state already was the resulting one, so a caller can react once to the
        // change.
        return state != before;
    }
}
