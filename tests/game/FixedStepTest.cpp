// The fixed-step clock of the frame loop.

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
