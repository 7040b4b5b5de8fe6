#include "Game/Loop/FixedStep.h"

#include <chrono>

namespace Game
{
    float RunSimulationSteps(GameState state, SimulationClock& clock, const std::function<void()>& step, bool paused)
    {
        float owed = clock.accumulator;
        clock.dropped = 0.0f;
        if (paused)
            return 0.0f; // the picture holds still, overlay effects included
        if (state != Playing)
        {
            clock.iTime += StepSeconds;
            return 0.0f;
        }
        if (owed > MaxCatchUpSeconds)
        {
            clock.dropped = owed - MaxCatchUpSeconds;
            owed = MaxCatchUpSeconds;
        }
        for (int steps = 0; owed > 0.0f; ++steps)
        {
            if (steps == MaxStepsPerFrame)
            {
                // Rounding may leave a sliver over the bound: dropped too.
                clock.dropped += owed;
                return 0.0f;
            }
            step();
            clock.iTime += StepSeconds;
            owed -= StepSeconds;
        }
        return owed;
    }

    void CarryFrameTime(SimulationClock& clock, float owed, int64_t frameMicroseconds)
    {
        clock.accumulator = owed + static_cast<float>(frameMicroseconds / 1000000.0);
    }

    int64_t SteadyNanoseconds()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    int64_t FrameTimer::LapMicroseconds()
    {
        const int64_t at = now();
        const int64_t micro = (at - mark) / 1000;
        // The remainder below a microsecond stays in the next lap, so laps add
        // up to the clock's whole span.
        mark = at - (at - mark) % 1000;
        return micro;
    }
}
