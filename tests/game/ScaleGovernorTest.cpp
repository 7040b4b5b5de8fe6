// The automatic render scale holds the frame rate by the trace's size.

#include <gtest/gtest.h>

#include "Game/Loop/ScaleGovernor.h"
#include "Game/ViewSize.h"

using namespace Game;

namespace
{
    // Frames of `restSeconds` besides a trace that takes `fullTraceSeconds`
    // at scale 1 and goes with the pixels; the scale they settle at.
    float Settle(ScaleGovernor& governor, double fullTraceSeconds, double restSeconds, int frames = 4000)
    {
        for (int i = 0; i < frames; ++i)
        {
            const double scale = governor.Scale();
            const double trace = fullTraceSeconds * scale * scale;
            governor.Frame(restSeconds + trace, trace);
        }
        return governor.Scale();
    }
}

TEST(ScaleGovernor, SettlesWhereTheTargetRateHolds)
{
    struct Case
    {
        double fullTrace, rest;
        float least, most; // where the scale must settle
    } cases[] = {
        {0.008, 0.004, 1.0f, 1.0f},   // fast enough at full size: stays there
        {0.060, 0.004, 0.4f, 0.45f},  // 16 frames/s at full size: under half the side
        {0.030, 0.008, 0.5f, 0.55f},
        {1.000, 0.002, 0.25f, 0.25f}, // never below the lowest scale
    };
    for (const Case& c : cases)
    {
        ScaleGovernor governor;
        const float scale = Settle(governor, c.fullTrace, c.rest);
        EXPECT_GE(scale, c.least) << c.fullTrace << " s traces";
        EXPECT_LE(scale, c.most) << c.fullTrace << " s traces";
        if (scale > ScaleGovernor::LowestScale)
        {
            EXPECT_LE(c.rest + c.fullTrace * scale * scale, 1.0 / 60.0) << "at " << scale;
        }
    }
}

// When the rest of the frame alone overruns the budget (a big window's
// buffer swap), the trace keeps a share of the budget instead of shrinking
// to the lowest scale for nothing.
TEST(ScaleGovernor, KeepsTheTraceWhenTheRestIsTooSlow)
{
    ScaleGovernor governor;
    const float scale = Settle(governor, 0.040, 0.020);
    EXPECT_GT(scale, ScaleGovernor::LowestScale);
    const double trace = 0.040 * scale * scale;
    EXPECT_NEAR(ScaleGovernor::LeastTraceShare * 0.95 / 60.0, trace, 0.0015);
}

TEST(ScaleGovernor, RisesAgainWhenTheLoadGoes)
{
    ScaleGovernor governor;
    const float loaded = Settle(governor, 0.100, 0.005, 300);
    EXPECT_LT(loaded, 0.5f);
    EXPECT_FLOAT_EQ(1.0f, Settle(governor, 0.004, 0.002));
}

TEST(ViewSize, ScaledTraceSize)
{
    struct Case
    {
        unsigned width, height;
        float scale;
        unsigned traceWidth, traceHeight;
    } cases[] = {
        {1920, 1080, 1.0f, 1920, 1080}, {1920, 1080, 0.5f, 960, 540}, {1280, 720, 0.75f, 960, 540},
        {641, 481, 0.5f, 321, 241},     {40, 30, 0.25f, 16, 16},      {10, 8, 0.25f, 10, 8},
    };
    for (const Case& c : cases)
    {
        const TraceSize size = ScaledTraceSize(c.width, c.height, c.scale);
        EXPECT_EQ(c.traceWidth, size.width) << c.width << "x" << c.height << " at " << c.scale;
        EXPECT_EQ(c.traceHeight, size.height) << c.width << "x" << c.height << " at " << c.scale;
    }
}
