// The fixed-step clock of the frame loop and the timer that feeds it.

#include <gtest/gtest.h>

#include "Game/Loop/FixedStep.h"

using namespace Game;

TEST(FixedStep, FirstFrameTakesNoStep)
{
    SimulationClock clock;
    int steps = 0;
    float owed = RunSimulationSteps(Playing, clock, [&] { ++steps; });
    EXPECT_EQ(0, steps);
    EXPECT_EQ(0.0f, owed);
    EXPECT_EQ(0.0f, clock.iTime);
}

TEST(FixedStep, StepsWhileTimeIsOwedAndCarriesTheNegativeRemainder)
{
    SimulationClock clock;
    CarryFrameTime(clock, 0.0f, 20000); // a 20 ms frame
    int steps = 0;
    float owed = RunSimulationSteps(Playing, clock, [&] { ++steps; });
    EXPECT_EQ(2, steps); // 20 ms owes two 16.7 ms steps
    EXPECT_NEAR(0.02f - 2.0f / 60.0f, owed, 1e-6f);
    EXPECT_NEAR(2.0f / 60.0f, clock.iTime, 1e-6f);

    CarryFrameTime(clock, owed, 10000); // the next 10 ms frame pays the debt back first
    steps = 0;
    owed = RunSimulationSteps(Playing, clock, [&] { ++steps; });
    EXPECT_EQ(0, steps);
    EXPECT_NEAR(0.03f - 2.0f / 60.0f, owed, 1e-6f);
}

TEST(FixedStep, MenuAndEndScreensStepNothingButTheOverlayClock)
{
    for (GameState state : {MenuNewGame, MenuExit, Won, Lost})
    {
        SimulationClock clock;
        CarryFrameTime(clock, 0.0f, 100000);
        int steps = 0;
        float owed = RunSimulationSteps(state, clock, [&] { ++steps; });
        EXPECT_EQ(0, steps) << state;
        EXPECT_EQ(0.0f, owed) << state << ": time in the menu is not owed to the game";
        EXPECT_FLOAT_EQ(1.0f / 60.0f, clock.iTime) << state;
    }
}

TEST(FixedStep, FirstPlayingFrameUsesTheLastMenuFrameTime)
{
    SimulationClock clock;
    float owed = RunSimulationSteps(MenuNewGame, clock, [] {});
    CarryFrameTime(clock, owed, 40000); // the menu frame in which Enter was pressed
    int steps = 0;
    RunSimulationSteps(Playing, clock, [&] { ++steps; });
    EXPECT_EQ(3, steps);
}

namespace
{
    // A frame loop on a hand-driven clock: every frame spends `frameNanoseconds`,
    // split over the work before the trace (events, camera, refresh), the trace
    // and the work after it, and runs the simulation the way the game does.
    struct ClockedLoop
    {
        int64_t now = 1000000000;
        FrameTimer timer{[this] { return now; }};
        SimulationClock clock;
        int steps = 0;

        ClockedLoop() { timer.Start(); }

        void Frame(int64_t frameNanoseconds, GameState state = Playing, bool paused = false)
        {
            now += frameNanoseconds / 4; // events, walking, mouse look, camera, refresh
            now += frameNanoseconds / 2; // trace and presentation
            float owed = RunSimulationSteps(state, clock, [&] { ++steps; }, paused);
            now += frameNanoseconds - frameNanoseconds / 4 - frameNanoseconds / 2; // steps, bridge
            CarryFrameTime(clock, owed, timer.LapMicroseconds());
        }
    };
}

// Whatever the frame rate, a second of real time is 60 steps: the whole frame
// is measured, not only the part after the refresh.
TEST(FixedStep, ASecondOfFramesIsSixtySteps)
{
    for (int64_t frame : {4000000LL, 16666667LL, 23000000LL, 50000000LL, 100000000LL, 250000000LL})
    {
        ClockedLoop loop;
        const int frames = static_cast<int>(1000000000LL / frame);
        for (int i = 0; i < frames + 1; ++i) // the first frame only starts the clock
            loop.Frame(frame);
        const double seconds = static_cast<double>(frames * frame) / 1e9;
        EXPECT_NEAR(60.0 * seconds, loop.steps, 1.0) << frame / 1000000.0 << " ms frames";
    }
}

// A pause holds the simulation however long it lasts, and the game resumes
// with the steps of one ordinary frame, not the paused time in a burst.
TEST(FixedStep, PauseStopsStepsAndResumesWithoutAJump)
{
    ClockedLoop loop;
    const int64_t frame = 20000000; // 20 ms
    for (int i = 0; i < 51; ++i)
        loop.Frame(frame);
    const int before = loop.steps;
    EXPECT_EQ(60, before); // one second

    const float overlayTime = loop.clock.iTime;
    for (int i = 0; i < 150; ++i) // three seconds paused
        loop.Frame(frame, Playing, true);
    EXPECT_EQ(before, loop.steps) << "no step while paused";
    EXPECT_EQ(overlayTime, loop.clock.iTime) << "the overlay's effects hold still too";

    loop.Frame(frame);
    EXPECT_LE(loop.steps - before, 2) << "the first frame after the pause pays for one frame only";
    for (int i = 0; i < 49; ++i)
        loop.Frame(frame);
    EXPECT_NEAR(120, loop.steps, 1) << "a second after resuming, a second more of play";
}

// A stalled frame (the process stopped, the machine swamped) simulates at
// most a quarter second; the rest is dropped, not played out unseen, and the
// frames after it run as usual.
TEST(FixedStep, AStalledFrameSimulatesAtMostTheBound)
{
    struct Case
    {
        int64_t stallMicroseconds;
        int steps;
        float dropped;
    };
    const Case cases[] = {
        {190000, 12, 0.0f},          // under the bound: all of it
        {250000, 15, 0.0f},          // the bound itself
        {260000, 15, 0.01f},         // a little over
        {2000000, 15, 1.75f},        // a two-second stall
        {10400000, 15, 10.15f},      // the ten-second frame seen in play
    };
    for (const Case& c : cases)
    {
        SimulationClock clock;
        CarryFrameTime(clock, 0.0f, c.stallMicroseconds);
        int steps = 0;
        const float owed = RunSimulationSteps(Playing, clock, [&] { ++steps; });
        EXPECT_EQ(c.steps, steps) << c.stallMicroseconds << " us";
        EXPECT_NEAR(c.dropped, clock.dropped, 1e-4f) << c.stallMicroseconds << " us";
        EXPECT_LE(owed, 0.0f) << c.stallMicroseconds << " us";

        CarryFrameTime(clock, owed, 20000); // the next, ordinary frame
        steps = 0;
        RunSimulationSteps(Playing, clock, [&] { ++steps; });
        EXPECT_LE(steps, 2) << "after " << c.stallMicroseconds << " us: no debt left to pay";
        EXPECT_EQ(0.0f, clock.dropped);
    }
}

TEST(FixedStep, PausedAndMenuFramesDropNothing)
{
    for (bool paused : {false, true})
    {
        SimulationClock clock;
        CarryFrameTime(clock, 0.0f, 2000000);
        RunSimulationSteps(paused ? Playing : MenuNewGame, clock, [] {}, paused);
        EXPECT_EQ(0.0f, clock.dropped) << "nothing was owed to the game";
    }
}
