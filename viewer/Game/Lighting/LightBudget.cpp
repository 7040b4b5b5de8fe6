/*
 * Observe averages frame times in batches of thirty and moves an automatic level by one at the
 * most per batch; a fixed budget ignores it.
 */
#include "Game/Lighting/LightBudget.h"

#include <algorithm>

namespace Game
{
    namespace
    {
        constexpr int64_t FramesPerStep = 30;
        constexpr int64_t SlowFrame = 1000000 / 60; // microseconds
        constexpr int64_t FastFrame = 1000000 / 70;
    }

    LightBudget::LightBudget(int pointLights)
        : automatic(pointLights < 0), level(1 + (pointLights < 0 ? 4 : pointLights))
    {
    }

    int LightBudget::PointLights() const { return std::max(0, level - 1); }

    void LightBudget::Observe(int64_t frameMicroseconds)
    {
        if (!automatic)
            return;
        ++frames;
        sum += frameMicroseconds;
        if (frames < FramesPerStep)
            return;
        // Means from 14285 to 16666 microseconds leave the level alone, so it does not swing;
        // 20000 steps down, 10000 up.
        const int64_t mean = sum / frames;
        if (mean > SlowFrame)
            level = std::max(0, level - 1);
        else if (mean < FastFrame)
            level = std::min(1 + MaxAutoPointLights, level + 1);
        frames = 0;
        sum = 0;
    }
}
