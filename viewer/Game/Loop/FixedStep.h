#pragma once

// The simulation clock: fixed steps of 1/60 s while real time is owed.

#include <cstdint>
#include <functional>

#include "Game/GameState.h"

namespace Game
{
    constexpr float StepSeconds = 1.0f / 60.0f;

    struct SimulationClock
    {
        float accumulator = 0.0f; // real seconds not yet simulated; may be negative
        float iTime = 0.0f;       // seconds, fed to the overlay shader
    };

    // Runs the frame's simulation. While playing: `step` while the owed time
    // is positive, each step paying 1/60 s (the state is not looked at again
    // between steps). In any other state: nothing is owed and iTime still
    // advances once. Returns the time still owed (zero or negative), which
    // the caller adds the measured frame time to.
    float RunSimulationSteps(GameState state, SimulationClock& clock, const std::function<void()>& step);

    // accumulator = owed + the frame's duration.
    void CarryFrameTime(SimulationClock& clock, float owed, int64_t frameMicroseconds);
}
