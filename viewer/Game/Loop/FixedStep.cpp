#include "Game/Loop/FixedStep.h"

namespace Game
{
    float RunSimulationSteps(GameState state, SimulationClock& clock, const std::function<void()>& step)
    {
        float owed = clock.accumulator;
        if (state != Playing)
        {
            clock.iTime += StepSeconds;
            return 0.0f;
        }
        while (owed > 0.0f)
        {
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
}
