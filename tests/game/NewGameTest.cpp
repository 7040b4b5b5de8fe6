// A new game in the built world: after a win and after a loss, every field the
// rules read is back where a fresh start puts it, the next game plays out like
// a fresh one, and its end line counts it alone.

#include <gtest/gtest.h>

#include <cstdlib>

#include "Game/Actors/NewGame.h"
#include "Game/Loop/Match.h"
#include "GameWorld.h"
#include "Physics/PhysicsWorld.h"

using namespace Game;
using GameTest::GameWorld;

namespace
{
    // With the default tolerance of 0, EXPECT_NEAR demands equal components, the fourth included.
    // Only the comparison after many simulated steps passes a looser bound.
    void ExpectSameVector(const Engine::Vector4& expected, const Engine::Vector4& actual, const std::string& what,
                          float tolerance = 0.0f)
    {
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(expected[i], actual[i], tolerance) << what << ", component " << i;
    }

    // The two worlds own different projectile objects, so their lists cannot be compared by
    // pointer. Turning each pointer into its place in the cast's pool makes them comparable and
    // keeps the list's order; a pointer from outside the pool adds no index.
    std::vector<size_t> Indices(const Cast& cast, const std::vector<Projectile*>& list)
    {
        std::vector<size_t> indices;
        for (const Projectile* projectile : list)
            for (size_t i = 0; i < cast.projectiles.size(); ++i)
                if (cast.projectiles[i].get() == projectile)
                    indices.push_back(i);
        return indices;
    }

    // Every field the rules read, the bodies' places and whether they take
    // part in the simulation, the models' poses and the drawn places.
    void ExpectSameStart(GameWorld& fresh, GameWorld& reset)
    {
        const Player& a = fresh.Cast().player;
        const Player& b = reset.Cast().player;
        EXPECT_EQ(a.health, b.health);
        EXPECT_EQ(a.cooldown, b.cooldown);
        EXPECT_EQ(a.fireInterval, b.fireInterval);
        EXPECT_EQ(a.fireRequest, b.fireRequest);
        EXPECT_EQ(a.shotsFired, b.shotsFired);
        ExpectSameVector(a.Character()->Position(), b.Character()->Position(), "player position");
        // Equal positions alone would not reveal a body that was put back in place but left out of
        // the simulation.
        EXPECT_TRUE(reset.Physics().HasCharacter(b.Character()));

        for (int i = 0; i < EnemyCount; ++i)
        {
            SCOPED_TRACE("enemy " + std::to_string(i));
            const Enemy& e = fresh.Enemy(i);
            const Enemy& f = reset.Enemy(i);
            EXPECT_EQ(e.alerted, f.alerted);
            EXPECT_EQ(e.state, f.state);
            EXPECT_EQ(e.thinkInterval, f.thinkInterval);
            EXPECT_EQ(e.thinkTimer, f.thinkTimer);
            EXPECT_EQ(e.health, f.health);
            EXPECT_EQ(e.heading, f.heading);
            ExpectSameVector(e.walkVector, f.walkVector, "walk vector");
            ExpectSameVector(e.Character()->Position(), f.Character()->Position(), "body position");
            EXPECT_TRUE(reset.Physics().HasCharacter(f.Character())) << "back in the simulation";
            // The loop below indexes both lists by one counter, so unequal sizes must stop here.
            // ASSERT leaves only this helper; the calling test goes on.
            ASSERT_EQ(e.animatedParts.size(), f.animatedParts.size());
            for (size_t p = 0; p < e.animatedParts.size(); ++p)
            {
                EXPECT_EQ(e.animatedParts[p]->currentClip, f.animatedParts[p]->currentClip) << "part " << p;
                EXPECT_EQ(e.animatedParts[p]->time, f.animatedParts[p]->time) << "part " << p;
            }
        }

        const Cast& c = fresh.Cast();
        const Cast& d = reset.Cast();
        ASSERT_EQ(c.projectiles.size(), d.projectiles.size());
        for (size_t i = 0; i < c.projectiles.size(); ++i)
        {
            SCOPED_TRACE("projectile " + std::to_string(i));
            const Projectile& p = *c.projectiles[i];
            const Projectile& q = *d.projectiles[i];
            EXPECT_EQ(p.active, q.active);
            ExpectSameVector(p.position, q.position, "position");
            ExpectSameVector(p.direction, q.direction, "direction");
            EXPECT_EQ(p.speed, q.speed);
            EXPECT_EQ(p.travelled, q.travelled);
            ExpectSameVector(p.entity->transform.position, q.entity->transform.position, "drawn position");
        }
        // The order counts, not just the membership: the same projectiles in another sequence fail
        // here.
        EXPECT_EQ(Indices(c, c.freeList), Indices(d, d.freeList)) << "the free list in index order";
        EXPECT_TRUE(d.activeList.empty());
    }

    Engine::Vector4 EyeOf(GameWorld& game)
    {
        // The eye is 25 units above the character's position; the offset's fourth component is 0,
        // so the position's own stays unchanged.
        return game.Cast().player.Character()->Position() + Engine::Vector4{0, 25, 0, 0};
    }

    // Disturbs as much state as it can before losing: shots, alerts, projectiles in flight, a
    // changed walk, a dead demon and a moving player. A field that ResetCast forgot would then
    // differ from the fresh world.
    GameState PlayToALoss(GameWorld& game)
    {
        Cast& cast = game.Cast();
        const Engine::Vector4 eye = EyeOf(game);
        const Engine::Vector4 atFirstDemon = GameTest::Towards(eye, game.Enemy(0).Character()->Position());
        // A pending request with no cooldown left lets the shot go off in the very next step.
        cast.player.fireRequest = true;
        cast.player.cooldown = 0.0f;
        SimulationStep(game.Scene(), cast, eye, atFirstDemon); // a hit: every demon alerted, the first one hurt
        for (int i = 0; i < 3; ++i)
            ThrowProjectile(cast, game.Enemy(i), eye);
        game.Enemy(2).walkVector = {1, 0, 0, 1};
        game.Enemy(2).state = Wander;
        game.Enemy(1).health = 0.0f; // one demon dies
        cast.player.Character()->SetWalkDirection({2, 0, 1, 0});
        GameState state = Playing;
        // The trigger is requested at steps 0, 40, 80 and 120 and cleared in between. The aim
        // stays the one computed at the start, while the eye follows the walking player.
        for (int step = 0; step < 150; ++step)
        {
            cast.player.fireRequest = step % 40 == 0;
            ApplyStepOutcome(SimulationStep(game.Scene(), cast, EyeOf(game), atFirstDemon), state);
        }
        // Takes exactly the health that is left. The loss is reported by a simulation step, so one
        // more must run before state can become Lost.
        DamagePlayer(cast.player, cast.player.health); // the last fireball
        ApplyStepOutcome(SimulationStep(game.Scene(), cast, EyeOf(game), atFirstDemon), state);
        // ASSERT macros need a function returning void, so the final state goes back to the caller
        // to be checked.
        return state;
    }

    GameState PlayToAWin(GameWorld& game)
    {
        // Kills every demon without firing a shot; the negative health also checks that a reset
        // does not depend on health ending at exactly 0.
        for (int i = 0; i < EnemyCount; ++i)
        {
            game.Enemy(i).alerted = 1;
            game.Enemy(i).health = -20.0f;
        }
        GameState state = Playing;
        for (int step = 0; step < 30; ++step) // the death clip plays on
            ApplyStepOutcome(SimulationStep(game.Scene(), game.Cast(), EyeOf(game), {0, 0, -1, 0}), state);
        return state;
    }
}

TEST(NewGame, AfterAWinOrALossEverythingIsAsAtAFreshStart)
{
    struct Case
    {
        const char* what;
        GameState (*play)(GameWorld&);
        GameState end;
    } cases[] = {{"after a loss", PlayToALoss, Lost}, {"after a win", PlayToAWin, Won}};

    // This world is never stepped, so it can serve as the reference for both cases, while each
    // case plays in a world of its own.
    GameWorld fresh;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameWorld played;
        // Stops unless the game really ended as intended; otherwise the reset would be tested on a
        // game still in progress.
        ASSERT_EQ(c.end, c.play(played));
        ResetCast(played.Cast(), played.Physics());
        ExpectSameStart(fresh, played);
    }
}

// The reset game then plays like a fresh one: same decisions from the same
// random numbers, the same walks, the bodies (controllers included) moving alike.
TEST(NewGame, TheNextGamePlaysLikeAFreshOne)
{
    GameWorld fresh;
    GameWorld played;
    ASSERT_EQ(Lost, PlayToALoss(played));
    ResetCast(played.Cast(), played.Physics());

    auto play = [](GameWorld& game) {
        // rand has one state for the whole process, so both games must start from the same seed
        // and run one after the other; interleaving their steps would give them different numbers.
        std::srand(7);
        game.Cast().player.Character()->SetWalkDirection({0, 0, 2, 0});
        for (int step = 0; step < 250; ++step) // two decisions of every demon
            SimulationStep(game.Scene(), game.Cast(), EyeOf(game), {0, 0, -1, 0});
    };
    play(fresh);
    play(played);
    // Positions may drift apart by up to half a unit per component over the 250 steps, but the
    // demons' states and headings below must match exactly.
    ExpectSameVector(fresh.Cast().player.Character()->Position(), played.Cast().player.Character()->Position(),
                     "player after 250 steps", 0.5f);
    for (int i = 0; i < EnemyCount; ++i)
    {
        SCOPED_TRACE("enemy " + std::to_string(i));
        EXPECT_EQ(fresh.Enemy(i).state, played.Enemy(i).state);
        EXPECT_EQ(fresh.Enemy(i).heading, played.Enemy(i).heading);
        ExpectSameVector(fresh.Enemy(i).Character()->Position(), played.Enemy(i).Character()->Position(),
                         "body after 250 steps", 0.5f);
    }
}

// The end line of the second game counts that game alone: its time, shots,
// hits and kills, none of the first game's.
TEST(NewGame, TheSecondGamesEndLineCountsOnlyThatGame)
{
    GameWorld game;
    CreateCamera(game.world, 640.0f / 480.0f);
    Match match;
    GameState state = Playing;
    std::string endLine;
    auto step = [&](const Engine::Vector4& forward) {
        StepOutcome outcome = SimulationStep(game.Scene(), game.Cast(), EyeOf(game), forward);
        endLine = TakeStepOutcome(match, outcome, state);
    };
    auto shoot = [&](const Engine::Vector4& forward) {
        game.Cast().player.fireRequest = true;
        game.Cast().player.cooldown = 0.0f;
        step(forward);
    };
    const Engine::Vector4 ahead{0, 0, -1, 0}; // the far wall, no demon near
    // Looks ahead for `steps` steps, then the player dies: the console's end line.
    auto playThenDie = [&](int steps) {
        for (int i = 0; i < steps; ++i)
            step(ahead);
        DamagePlayer(game.Cast().player, game.Cast().player.health);
        step(ahead);
        EXPECT_EQ(Lost, state);
        return endLine;
    };

    // The first game: a shot that hurts the first demon, a second demon's
    // death, four seconds.
    shoot(GameTest::Towards(EyeOf(game), game.Enemy(0).Character()->Position()));
    game.Enemy(1).health = 0.0f;
    ASSERT_EQ("You died. TIME 0:04   SHOTS 1   HITS 1   KILLS 1. Enter: menu, Escape: quit.", playThenDie(240));

    // The second game: a shot at the wall, a second and a half.
    StartNewMatch(game.world, match);
    EXPECT_EQ(0.0f, match.feedback.HitStrength()) << "the first game's hit marker is gone";
    state = Playing;
    shoot(ahead);
    EXPECT_EQ("You died. TIME 0:01   SHOTS 1   HITS 0   KILLS 0. Enter: menu, Escape: quit.", playThenDie(90));
}
