// The player's gun, the enemies' decisions, damage, death and the end
// screens, with the real level, demons and physics world.

#include <gtest/gtest.h>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include "Engine/Cameras/PerspectiveCamera.h"
#include "Game/Bridge/RenderList.h"
#include "Game/Loop/AimReport.h"
#include "GameWorld.h"
#include "Physics/PhysicsWorld.h"

using namespace Game;
using GameTest::GameWorld;

namespace
{
    // One step at 60 Hz. The step counts below follow from it: 0.5 s of cooldown is 30 steps and 2
    // s of thinking is 120, so changing it shifts the expected numbers.
    constexpr float dt = 1.0f / 60.0f;

    // Writes the origin straight into the ghost's transform, with no sweep or collision check on
    // the way. The rotation stays as it was and at.w is ignored.
    void PlaceCharacter(Engine::CharacterRecord& character, const Engine::Vector4& at)
    {
        character.ghost->getWorldTransform().setOrigin(btVector3(at.x, at.y, at.z));
    }

    // Read anew from the body at each call, so it follows a player that has been moved. The offset
    // has w = 0 and leaves the w of the position unchanged.
    Engine::Vector4 Eye(GameWorld& game)
    {
        return game.Cast().player.Character()->Position() + Engine::Vector4{0, 25, 0, 0};
    }

    // Forces a shot in this very step by supplying both conditions at once, the request and a
    // finished cooldown. Repeated calls therefore each fire, without 30 steps between them. The
    // ShotReport is dropped; a test that needs it calls PlayerFireStep itself.
    void Fire(GameWorld& game, const Engine::Vector4& eye, const Engine::Vector4& forward)
    {
        game.Cast().player.fireRequest = true;
        game.Cast().player.cooldown = 0.0f;
        PlayerFireStep(game.Cast(), game.Physics(), eye, forward, dt);
    }
}

// The 2 s timer lasts 120 steps of 1/60 s without going below zero, and the step after them
// decides. The restart value is compared exactly, so the deciding step must not also subtract dt
// from the new 2.0.
TEST(ActorRules, EnemiesStartIdleAndFirstDecideInStep121)
{
    GameWorld game;
    Enemy& enemy = game.Enemy(0);
    // Without parts, the loop over the clips in the death test below would run zero times and pass
    // without checking anything.
    ASSERT_FALSE(enemy.animatedParts.empty()) << "the demon has animated parts";
    for (int step = 1; step <= 120; ++step)
    {
        UpdateEnemy(game.Cast(), enemy, game.Physics(), Eye(game), dt);
        ASSERT_EQ(Idle, enemy.state) << "step " << step;
        ASSERT_GE(enemy.thinkTimer, 0.0f) << "decided early, in step " << step;
    }
    UpdateEnemy(game.Cast(), enemy, game.Physics(), Eye(game), dt);
    EXPECT_EQ(2.0f, enemy.thinkTimer) << "the 121st step decides and restarts the timer";
    EXPECT_TRUE(enemy.state == Idle || enemy.state == Wander) << "an enemy not alerted never attacks";
}

TEST(ActorRules, GunFiresAtMostOncePer30Steps)
{
    GameWorld game;
    Player& player = game.Cast().player;
    // Shots into the sky hit nothing, so no enemy is hurt or alerted while the gun's timing is
    // measured.
    const Engine::Vector4 up{0, 1, 0, 0};
    std::vector<int> shotSteps;
    for (int step = 1; step <= 100; ++step)
    {
        player.fireRequest = true; // the button hammered every step
        if (PlayerFireStep(game.Cast(), game.Physics(), Eye(game), up, dt).fired)
            shotSteps.push_back(step);
    }
    // The cooldown starts at 0.5 s and restarts at each shot.
    EXPECT_EQ((std::vector<int>{30, 60, 90}), shotSteps);
    // Counts shots that left the gun, not the 100 requests. A fourth shot would need step 120,
    // beyond the end of the loop.
    EXPECT_EQ(3u, player.shotsFired);
}

// The cooldown runs down whether or not the trigger is held: a click after
// half a second of waiting fires in its own step.
TEST(ActorRules, AClickAfterTheCooldownFiresAtOnce)
{
    GameWorld game;
    Player& player = game.Cast().player;
    const Engine::Vector4 up{0, 1, 0, 0};
    player.cooldown = 0.0f;
    player.fireRequest = true;
    ASSERT_TRUE(PlayerFireStep(game.Cast(), game.Physics(), Eye(game), up, dt).fired);
    // No new request is made here. The first shot must have used up its own, or the 30th step,
    // where the cooldown ends, would fire again.
    for (int step = 1; step <= 30; ++step)
        ASSERT_FALSE(PlayerFireStep(game.Cast(), game.Physics(), Eye(game), up, dt).fired) << "step " << step;
    player.fireRequest = true;
    EXPECT_TRUE(PlayerFireStep(game.Cast(), game.Physics(), Eye(game), up, dt).fired);
    EXPECT_EQ(2u, player.shotsFired);
}

TEST(ActorRules, AClickInTheMenuDoesNotFireWhenPlayStarts)
{
    GameWorld game;
    Player& player = game.Cast().player;
    player.fireRequest = true; // clicked on the menu
    // The cooldown starts at 0.5 s, so a request kept until the gun is ready would go off in step
    // 30. Running 40 steps goes past that point and shows that a click made while cooling is
    // dropped, not stored.
    for (int step = 1; step <= 40; ++step)
        EXPECT_FALSE(PlayerFireStep(game.Cast(), game.Physics(), Eye(game), {0, 0, -1, 0}, dt).fired)
            << "step " << step;
    EXPECT_FALSE(player.fireRequest);
}

TEST(ActorRules, AShotHitsTheEnemyNotThePlayersOwnBody)
{
    GameWorld game;
    Enemy& enemy = game.Enemy(0);
    const Engine::Vector4 eye = Eye(game);
    const Engine::Vector4 body = enemy.Character()->Position();
    ShotReport shot;
    game.Cast().player.fireRequest = true;
    game.Cast().player.cooldown = 0.0f;
    shot = PlayerFireStep(game.Cast(), game.Physics(), eye, GameTest::Towards(eye, body), dt);
    ASSERT_TRUE(shot.hit);
    // The eye stands inside the player's own capsule; the ray must leave it and
    // reach the demon's (15 units round, 25 from centre to top).
    EXPECT_GT(shot.distance, Engine::Length3(body - eye) - 30.0f) << "the ray stopped short of the demon";
    EXPECT_EQ(80.0f, enemy.health);
    // One shot alerts the whole cast, including the enemies it did not hurt.
    for (auto& e : game.Cast().enemies)
        EXPECT_EQ(1, e->alerted);
}

TEST(ActorRules, AShotDamagesEveryLivingEnemyNearTheHitPoint)
{
    GameWorld game;
    const Engine::Vector4 eye = Eye(game);
    // Enemy centres are set at the measured floor height, level with the hit point, so their
    // distance to it is just the horizontal offset: 30, 49, 51 and 40.
    const float floor = GameTest::FloorBelow(game, 0, 0);
    // Straight down at the floor below the eye; enemies set around that point,
    // just inside and just outside the 50-unit damage radius.
    PlaceCharacter(*game.Enemy(0).Character(), {30, floor, 0, 1});  // 30 away
    PlaceCharacter(*game.Enemy(1).Character(), {0, floor, -49, 1}); // 49 away
    PlaceCharacter(*game.Enemy(2).Character(), {51, floor, 0, 1});  // 51 away
    PlaceCharacter(*game.Enemy(3).Character(), {0, floor, 40, 1});  // 40 away, but dead
    // Zero health alone makes an enemy count as dead for damage; its state is left untouched here.
    game.Enemy(3).health = 0.0f;

    Fire(game, eye, {0, -1, 0, 0});
    EXPECT_EQ(80.0f, game.Enemy(0).health);
    EXPECT_EQ(80.0f, game.Enemy(1).health);
    EXPECT_EQ(100.0f, game.Enemy(2).health);
    EXPECT_EQ(0.0f, game.Enemy(3).health) << "the dead take no more damage";
    // Alerting has no radius and does not skip the dead: the enemy 51 units away and the one
    // without health are expected to be alerted too.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(1, game.Enemy(i).alerted) << i;
}

// The counterpart of the hits above: alerting depends on the ray meeting something, not on the gun
// being fired.
TEST(ActorRules, AShotIntoTheSkyAlertsNobody)
{
    GameWorld game;
    Fire(game, Eye(game), {0, 1, 0, 0});
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(0, game.Enemy(i).alerted);
        EXPECT_EQ(100.0f, game.Enemy(i).health);
    }
}

TEST(ActorRules, FiveShotsKillAnEnemyThatThenLeavesThePhysicsWorld)
{
    GameWorld game;
    Enemy& enemy = game.Enemy(0);
    const Engine::Vector4 eye = Eye(game);
    const Engine::Vector4 body = enemy.Character()->Position();
    // Each hit takes 20 of 100 health, so the fifth brings it to exactly 0. The aim is computed
    // from one saved position because no step moves the enemy between shots.
    for (int shot = 0; shot < 5; ++shot)
        Fire(game, eye, GameTest::Towards(eye, body));
    EXPECT_EQ(0.0f, enemy.health);
    enemy.health = -30.0f; // overkill still reads 0 once the enemy has died

    // Shots only lower the health. The change to Dead, the clamp to 0 and the switch of clip are
    // made by the enemy's next update, which reports Died once.
    EXPECT_EQ(EnemyEvent::Died, UpdateEnemy(game.Cast(), enemy, game.Physics(), eye, dt));
    EXPECT_EQ(Dead, enemy.state);
    EXPECT_EQ(0.0f, enemy.health);
    // All parts must switch together, to the same clip and the same start time, or pieces of one
    // demon would play different animations.
    for (Engine::SkinningComponent* part : enemy.animatedParts)
    {
        EXPECT_EQ(DeadClip, part->currentClip);
        EXPECT_EQ(101.0f, part->time);
    }
    EXPECT_EQ(EnemyEvent::None, UpdateEnemy(game.Cast(), enemy, game.Physics(), eye, dt)) << "death happens once";

    // Later shots pass where the body stood.
    float distance = -1.0f;
    // A wall behind the demon may still stop the ray, so a hit is allowed if it lies more than 10
    // units past the old centre. A body still in the world would be hit before its centre. The
    // distance is looked at only after a hit.
    bool hit = game.Physics().RayTest(eye, GameTest::Towards(eye, body), distance);
    EXPECT_TRUE(!hit || distance > Engine::Length3(body - eye) + 10.0f) << "the dead body still blocks at " << distance;
}

TEST(ActorRules, AnAttackWithNoFreeProjectileThrowsNothing)
{
    GameWorld game;
    Cast& cast = game.Cast();
    Enemy& enemy = game.Enemy(0);
    // An empty pool costs only the fireball. The enemy still enters Attack and starts the clip at
    // time 73, while the false return says that nothing was thrown.
    cast.freeList.clear(); // all 64 in flight
    EXPECT_FALSE(ThrowProjectile(cast, enemy, Eye(game)));
    EXPECT_EQ(Attack, enemy.state);
    EXPECT_EQ(AttackClip, enemy.animatedParts[0]->currentClip);
    EXPECT_EQ(73.0f, enemy.animatedParts[0]->time);
    EXPECT_TRUE(cast.activeList.empty());
}

TEST(ActorRules, AThrowStartsAboveTheBodyTowardsTheEye)
{
    GameWorld game;
    Cast& cast = game.Cast();
    Enemy& enemy = game.Enemy(0);
    PlaceCharacter(*enemy.Character(), {200, 25, 200, 1});
    // Must be read before the throw, which removes this entry from the free list.
    Projectile* expected = cast.freeList.back();
    const Engine::Vector4 eye{0, 75, 0, 1};
    ASSERT_TRUE(ThrowProjectile(cast, enemy, eye));
    ASSERT_EQ(1u, cast.activeList.size());
    Projectile& fireball = *cast.activeList[0];
    EXPECT_EQ(expected, &fireball) << "taken from the back of the free list";
    EXPECT_EQ(63u, cast.freeList.size());
    EXPECT_TRUE(fireball.active);
    EXPECT_FLOAT_EQ(200.0f, fireball.position.x);
    EXPECT_FLOAT_EQ(35.0f, fireball.position.y);
    EXPECT_FLOAT_EQ(200.0f, fireball.position.z);
    EXPECT_EQ(0.0f, fireball.travelled);
    // The direction is taken from the starting point, 10 above the body, not from the body's
    // centre. From (200, 35, 200) to (0, 75, 0) is (-200, 40, -200), 285.66 long, giving about
    // (-0.700, 0.140, -0.700).
    Engine::Vector4 towards = GameTest::Towards(fireball.position, eye);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(towards[i], fireball.direction[i], 1e-6f);
    EXPECT_EQ(Attack, enemy.state);

    // It flies at 1000 units a second: one step covers 1000 / 60 towards the eye.
    const Engine::Vector4 start = fireball.position;
    // One step of 16.67 units along that direction ends near (188.33, 37.33, 188.33). The fireball
    // is a reference into the pool, so the start had to be copied before this call.
    UpdateProjectile(fireball, dt, game.Physics(), *cast.probes);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(start[i] + towards[i] * (1000.0f / 60.0f), fireball.position[i], 1e-3f) << i;
}

TEST(ActorRules, AThrowFromTheEyeItselfHasNoDirectionButNoNaN)
{
    GameWorld game;
    Enemy& enemy = game.Enemy(0);
    PlaceCharacter(*enemy.Character(), {200, 25, 200, 1});
    // The eye is exactly where the fireball starts, 10 above the body, so the vector between them
    // has length zero and dividing by that length would give NaN.
    ASSERT_TRUE(ThrowProjectile(game.Cast(), enemy, {200, 35, 200, 1}));
    Projectile& fireball = *game.Cast().activeList[0];
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0.0f, fireball.direction[i]) << i;
    // A fireball without direction never moves, yet at distance zero it still counts as a hit.
    EXPECT_TRUE(HitTest(fireball, {200, 35, 200, 1}));
}

TEST(ActorRules, TenFireballsKillThePlayerAndWonBeatsLost)
{
    Player player;
    for (int hit = 0; hit < 9; ++hit)
        DamagePlayer(player, ProjectileDamage);
    EXPECT_GT(player.health, 0.0f);
    DamagePlayer(player, ProjectileDamage);
    // Written as "not above zero" so that a small rounding remainder below zero also counts as
    // dead.
    EXPECT_FALSE(player.health > 0.0f);

    struct Case
    {
        bool playerDead, enemiesDead;
        GameState expected;
    } cases[] = {{false, false, Playing}, {true, false, Lost}, {false, true, Won}, {true, true, Won}};
    for (const Case& c : cases)
    {
        // Each row starts again from Playing, so no result carries over. The last row has both
        // sides dead in one step and must give Won.
        GameState state = Playing;
        StepOutcome outcome;
        outcome.playerDead = c.playerDead;
        outcome.enemiesDead = c.enemiesDead;
        ApplyStepOutcome(outcome, state);
        EXPECT_EQ(c.expected, state) << c.playerDead << c.enemiesDead;
    }
}

TEST(ActorRules, SimulationStepEndsTheGameWhenTheLastEnemyDies)
{
    GameWorld game;
    // Health of exactly 0 and health below it must both count as dead, so the four enemies mix the
    // two.
    for (int i = 0; i < 4; ++i)
        game.Enemy(i).health = i == 3 ? 0.0f : -5.0f;
    StepOutcome outcome = SimulationStep(game.Scene(), game.Cast(), Eye(game), {0, 0, -1, 0});
    EXPECT_TRUE(outcome.enemiesDead);
    EXPECT_FALSE(outcome.playerDead);
    // None of the deaths had been reported before, so this one step lists all four.
    EXPECT_EQ(4u, outcome.killed.size());
}

// The demon model (facing +z when unturned) turns, in yaw only, to face along
// its walk while it wanders, and towards the eye when it stands alerted; a
// demon neither walking nor alerted keeps its heading.
TEST(ActorRules, DemonsFaceWhereTheyWalkAndThePlayerOnceAlerted)
{
    GameWorld game;
    Enemy& enemy = game.Enemy(0);
    const Engine::Vector4 body = enemy.Character()->Position();
    // The third row of the world matrix is the image of the model's +z axis. The check on At(1, 1)
    // runs at each call and fails if the model pitches or rolls.
    auto facing = [&] {
        const Engine::Matrix4 world = CharacterWorldMatrix(body, enemy.entity->transform.rotation);
        EXPECT_NEAR(1.0f, world.At(1, 1), 1e-5f) << "the model stays upright";
        return Engine::Vector4{world.At(2, 0), world.At(2, 1), world.At(2, 2), 0.0f}; // where +z went
    };

    // The rows share one enemy and their order matters: the "as before" row expects the heading
    // left by the row above it. Walking rows have length 2 but expect unit directions, and a walk
    // takes precedence over being alerted.
    struct Case
    {
        const char* what;
        int state;
        int alerted;
        Engine::Vector4 walk;
        Engine::Vector4 faces; // expected direction, horizontal
    } cases[] = {
        {"walking +x", Wander, 0, {2, 0, 0, 0}, {1, 0, 0, 0}},
        {"walking -x", Wander, 0, {-2, 0, 0, 0}, {-1, 0, 0, 0}},
        {"walking +z", Wander, 0, {0, 0, 2, 0}, {0, 0, 1, 0}},
        {"walking -z", Wander, 0, {0, 0, -2, 0}, {0, 0, -1, 0}},
        {"walking +x -z", Wander, 1, {1.4142f, 0, -1.4142f, 0}, {0.7071f, 0, -0.7071f, 0}},
        {"walking -x +z, alerted", Wander, 1, {-1.4142f, 0, 1.4142f, 0}, {-0.7071f, 0, 0.7071f, 0}},
        {"standing, not alerted: as before", Idle, 0, {0, 0, 0, 1}, {-0.7071f, 0, 0.7071f, 0}},
        {"standing alerted: at the eye", Idle, 1, {0, 0, 0, 1}, {-0.6f, 0, -0.8f, 0}},
        {"attacking: at the eye", Attack, 1, {0, 0, 0, 1}, {-0.6f, 0, -0.8f, 0}},
    };
    // The eye stands 30 units towards -x and 40 towards -z of the body, higher up.
    const Engine::Vector4 eye = body + Engine::Vector4{-30, 35, -40, 0};
    // For the rows that face the eye, the horizontal offset (-30, -40) has length 50, giving
    // (-0.6, -0.8). The 35 units of height must not tilt the model or change this.
    for (const Case& c : cases)
    {
        enemy.state = c.state;
        enemy.alerted = c.alerted;
        enemy.walkVector = c.walk;
        TurnEnemy(enemy, eye);
        const Engine::Vector4 f = facing();
        EXPECT_NEAR(c.faces.x, f.x, 1e-4f) << c.what;
        EXPECT_NEAR(0.0f, f.y, 1e-5f) << c.what;
        EXPECT_NEAR(c.faces.z, f.z, 1e-4f) << c.what;
    }
}

// The first-person view: every frame the eye moves to 25 units above the
// player's body and keeps looking the way it looked, so the steps of that
// frame shoot and are hit from there.
TEST(ActorRules, TheEyeRidesAboveThePlayerAndKeepsItsHeading)
{
    GameWorld game;
    PlaceCharacter(*game.Cast().player.Character(), {30, 40, -50, 1});
    Engine::PerspectiveCamera camera({0, 0, 0, 1}, {3, 0, -4, 1}, {0, 1, 0, 0}, 1.047197f, 4.0f / 3, 1, 1000, 0);
    camera.UpdateView();
    // Makes sure the view starts out valid; otherwise the last check would pass even if
    // FollowPlayer never marked it stale.
    ASSERT_TRUE(camera.viewValid);

    FollowPlayer(game.Cast().player, camera);

    EXPECT_EQ(camera.eye.x, 30.0f);
    EXPECT_EQ(camera.eye.y, 65.0f);
    EXPECT_EQ(camera.eye.z, -50.0f);
    EXPECT_EQ(camera.eye.w, 1.0f);
    // The camera first looked from (0, 0, 0) to (3, 0, -4), 5 units away, which is the direction
    // (0.6, 0, -0.8).
    EXPECT_NEAR(camera.direction.x, 0.6f, 1e-6f);
    EXPECT_NEAR(camera.direction.y, 0.0f, 1e-6f);
    EXPECT_NEAR(camera.direction.z, -0.8f, 1e-6f);
    // The new target lies one unit ahead of the new eye, at 30 + 0.6 and -50 - 0.8. The original
    // distance of 5 is not kept.
    EXPECT_NEAR(camera.target.x, 30.6f, 1e-4f);
    EXPECT_NEAR(camera.target.z, -50.8f, 1e-4f);
    EXPECT_EQ(camera.target.w, 1.0f);
    EXPECT_FALSE(camera.viewValid) << "the view follows the eye at the next gather";
}

// The aim line names the living demons a shot would hurt and says "gun ready"
// exactly when a click is fired by the next step.
TEST(ActorRules, TheAimLineNamesTheDemonsInReachAndWhenTheGunFires)
{
    GameWorld game;
    const Engine::Vector4 eye = Eye(game);
    const Engine::Vector4 down{0, -1, 0, 0};
    auto aim = [&](const Engine::Vector4& forward) { return AimLine(game.Cast(), game.Physics(), eye, forward); };

    // Names count from 1, so index 2 is Enemy03. No step has run yet, so the starting cooldown is
    // still in force.
    EXPECT_EQ("Aim: Enemy03, gun cooling", aim(GameTest::Towards(eye, game.Enemy(2).Character()->Position())));
    EXPECT_EQ("Aim: no demon, gun cooling", aim({0, 1, 0, 0})) << "the sky";
    const float floor = GameTest::FloorBelow(game, 0, 0);
    PlaceCharacter(*game.Enemy(0).Character(), {30, floor, 0, 1});
    PlaceCharacter(*game.Enemy(1).Character(), {0, floor, -49, 1});
    PlaceCharacter(*game.Enemy(3).Character(), {0, floor, 40, 1});
    game.Enemy(3).health = 0.0f;
    // Enemy03 is still where it was created, out of reach of this floor point, and the living ones
    // are listed in cast order.
    EXPECT_EQ("Aim: Enemy01 Enemy02, gun cooling", aim(down)) << "the dead one is not named";

    Fire(game, eye, down);
    int steps = 0;
    // No request is set, so these steps only run the cooldown down. The limit of 60 turns a line
    // that never becomes ready into a failed count instead of an endless loop. The whole text is
    // compared, so both demons must stay alive and named.
    for (; aim(down) != "Aim: Enemy01 Enemy02, gun ready" && steps < 60; ++steps)
        PlayerFireStep(game.Cast(), game.Physics(), eye, down, dt);
    // After 29 steps about one step of cooldown is left, which the next step uses up before it
    // fires. The line therefore says ready while the cooldown is still slightly above zero.
    EXPECT_EQ(29, steps) << "the 30th step after a shot is the first that fires again";
    game.Cast().player.fireRequest = true;
    EXPECT_TRUE(PlayerFireStep(game.Cast(), game.Physics(), eye, down, dt).fired);
}
