// The automatic render scale holds the frame rate by the trace's size.

#include <gtest/gtest.h>

#include "Game/Loop/ScaleGovernor.h"
#include "Game/ViewSize.h"

using namespace Game;

namespace
{
    // Frames whose time goes with the traced pixels: `fullFrameSeconds` at scale 1.
    float Settle(float fullFrameSeconds, float fixedSeconds = 0.002f)
    {
        ScaleGovernor governor;
        for (int i = 0; i < 4000; ++i)
        {
            const float scale = governor.Scale();
            governor.Frame(fixedSeconds + fullFrameSeconds * scale * scale);
        }
        return governor.Scale();
    }
}

TEST(ScaleGovernor, SettlesWhereTheTargetRateHolds)
{
    EXPECT_FLOAT_EQ(1.0f, Settle(0.010f)) << "fast enough at full size: stays there";
    const float half = Settle(0.060f); // 16 frames/s at full size
    EXPECT_GE(half, 0.45f);
    EXPECT_LE(0.002f + 0.060f * half * half, 1.0f / 60.0f) << "at " << half;
    EXPECT_FLOAT_EQ(ScaleGovernor::LowestScale, Settle(1.0f)) << "never below the lowest scale";
}

TEST(ScaleGovernor, RisesAgainWhenTheLoadGoes)
{
    ScaleGovernor governor;
    for (int i = 0; i < 300; ++i)
        governor.Frame(0.05);
    const float loaded = governor.Scale();
    EXPECT_LT(loaded, 1.0f);
    for (int i = 0; i < 3000; ++i)
        governor.Frame(0.004);
    EXPECT_FLOAT_EQ(1.0f, governor.Scale());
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
