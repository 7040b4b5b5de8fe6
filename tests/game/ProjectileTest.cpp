// Fireball flight: speed, the play box, the wall probes, hits on the eye and
// the pool's two lists.

#include <gtest/gtest.h>

#include "GameWorld.h"
#include "Physics/PhysicsWorld.h"

using namespace Game;
using GameTest::GameWorld;

namespace
{
    constexpr float dt = 1.0f / 60.0f;

    // Moves the last free projectile to the active list and sets its flight state by hand, so a
    // test controls where and how fast it flies. The free list must not be empty, since back()
    // needs an element.
    Projectile& Launch(GameWorld& game, const Engine::Vector4& from, const Engine::Vector4& direction, float speed)
    {
        Cast& cast = game.Cast();
        Projectile* p = cast.freeList.back();
        cast.freeList.pop_back();
        cast.activeList.push_back(p);
        p->active = true;
        p->position = from;
        p->direction = direction;
        p->speed = speed;
        p->travelled = 0.0f;
        return *p;
    }

    // Every probe straight down, so a wall test sees exactly the floor.
    void ProbeDown(GameWorld& game) { game.Cast().probes->fill({0, -1, 0, 0}); }
}

TEST(Projectile, ProbeDirectionsAreUnitVectors)
{
    for (const Engine::Vector4& d : MakeProbeDirections())
    {
        EXPECT_NEAR(1.0f, Engine::Length3(d), 1e-5f);
        EXPECT_EQ(0.0f, d.w);
    }
}

TEST(Projectile, FliesAt1000UnitsPerSecondAndProbesWallsFromItsSecondStep)
{
    GameWorld game;
    ProbeDown(game);
    const float step = 1000.0f / 60.0f;
    // Two steps of 16.7 units end at x = 33.3. The floor is sampled there and, in the next line,
    // at 16.7, so the projectile has the same 3 units of height at both stops.
    const float floor = GameTest::FloorBelow(game, 2 * step, 100);
    ASSERT_EQ(floor, GameTest::FloorBelow(game, step, 100)) << "a flat stretch of floor";
    // Skimming 3 units above the floor: near enough for the probes once they run.
    Projectile& p = Launch(game, {0, floor + 3, 100, 1}, {1, 0, 0, 0}, 1000.0f);
    UpdateProjectile(p, dt, game.Physics(), *game.Cast().probes);
    EXPECT_TRUE(p.active) << "no wall test within the first 25 units";
    EXPECT_NEAR(step, p.position.x, 1e-3f);
    EXPECT_NEAR(1000.0f / 60.0f, p.travelled, 1e-3f);
    // The direction has w = 0, so moving along it leaves the position's w at 1.
    EXPECT_EQ(1.0f, p.position.w);
    UpdateProjectile(p, dt, game.Physics(), *game.Cast().probes);
    EXPECT_FALSE(p.active) << "33 units travelled: the floor 3 units below retires it";
}

TEST(Projectile, ThePlayBoxEndsPast500)
{
    GameWorld game;
    struct Case
    {
        Engine::Vector4 at;
        bool staysActive;
    } cases[] = {{{500, 100, 0, 1}, true},   {{501, 100, 0, 1}, false}, {{0, -500, 0, 1}, true},
                 {{0, -501, 0, 1}, false}, {{0, 100, 500, 1}, true},  {{0, 100, -501, 1}, false}};
    for (const Case& c : cases)
    {
        // Each case takes another projectile from the pool. With no speed it travels 0 units,
        // short of the 25 at which wall tests begin, so no floor or wall can retire it.
        Projectile& p = Launch(game, c.at, {0, 0, 0, 0}, 0.0f); // resting: only the box decides
        UpdateProjectile(p, dt, game.Physics(), *game.Cast().probes);
        EXPECT_EQ(c.staysActive, p.active) << c.at.x << ", " << c.at.y << ", " << c.at.z;
    }
}

TEST(Projectile, InactiveProjectilesParkFarAwayAndTheEntityFollows)
{
    GameWorld game;
    // Still on the free list and never launched, so the update must overwrite the position set
    // next.
    Projectile& p = *game.Cast().freeList.front();
    p.position = {1, 2, 3, 1};
    UpdateProjectile(p, dt, game.Physics(), *game.Cast().probes);
    EXPECT_EQ(-1000.0f, p.position.x);
    EXPECT_EQ(-1000.0f, p.entity->transform.position.y);
    EXPECT_FALSE(p.entity->transform.clean) << "the next scene update recomputes the matrix";
}

TEST(Projectile, HitTestWithinTenUnits)
{
    Projectile p;
    p.active = true;
    p.position = {0, 0, 0, 1};
    // The comparison is strict: exactly 10 units is a miss and leaves the projectile active, while
    // 9.9 is a hit and clears the flag.
    EXPECT_FALSE(HitTest(p, {10, 0, 0, 1}));
    EXPECT_TRUE(p.active);
    EXPECT_TRUE(HitTest(p, {9.9f, 0, 0, 1}));
    EXPECT_FALSE(p.active);
}

TEST(Projectile, AHitOnTheEyeDamagesThePlayerAndFreesTheProjectileInTheSameStep)
{
    GameWorld game;
    Cast& cast = game.Cast();
    const Engine::Vector4 eye = cast.player.Character()->Position() + Engine::Vector4{0, 25, 0, 0};
    // A step of 1/60 s covers 16.7 of the 20 units, which leaves 3.3, inside the hit radius of 10.
    Launch(game, eye + Engine::Vector4{-20, 0, 0, 0}, {1, 0, 0, 0}, 1000.0f); // arrives this step
    Launch(game, {0, 300, 0, 1}, {0, 1, 0, 0}, 1000.0f);                       // flies on
    StepOutcome outcome = SimulationStep(game.Scene(), cast, eye, {0, 0, -1, 0});
    EXPECT_EQ(1, outcome.playerHits);
    EXPECT_EQ(90.0f, cast.player.health);
    // Launching two leaves 62 of the 64 free; the hit returns one, giving 63 free and one still
    // flying.
    EXPECT_EQ(1u, cast.activeList.size());
    EXPECT_EQ(63u, cast.freeList.size());
    EXPECT_EQ(64u, cast.freeList.size() + cast.activeList.size());
}
