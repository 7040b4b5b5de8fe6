#pragma once

// The simulation clock: fixed steps of 1/60 s while real time is owed, and
// the timer that measures the real time of each frame.

#include <cstdint>
#include <functional>

#include "Game/GameState.h"

namespace Game
{
    // The most play time one frame simulates. A frame that took longer (the
    // process stalled, the machine was swamped) drops the rest: played out at
    // once, seconds of fire would land between two pictures, unseen.
    constexpr float MaxCatchUpSeconds = 0.25f;
    constexpr int MaxStepsPerFrame = 15; // MaxCatchUpSeconds / StepSeconds

    struct SimulationClock
    {
        float accumulator = 0.0f; // real seconds not yet simulated; may be negative
        float iTime = 0.0f;       // seconds, fed to the overlay shader
        float dropped = 0.0f;     // real seconds the last frame did not simulate (over the bound)
    };

    // Runs the frame's simulation. While playing (and not paused): `step`
    // while the owed time is positive, each step paying 1/60 s (the state is
    // not looked at again between steps), at most MaxStepsPerFrame steps: time
    // owed beyond MaxCatchUpSeconds is dropped and kept in `clock.dropped`. In the menu and on the end screens
    // nothing is owed and iTime still advances once. Paused: nothing is owed
    // and iTime stands still, so the picture holds, and the game resumes with
    // no debt to pay back in a burst. Returns the time still owed (zero or
    // negative), which the caller adds the measured frame time to.
    float RunSimulationSteps(GameState state, SimulationClock& clock, const std::function<void()>& step,
                             bool paused = false);

    // accumulator = owed + the frame's duration.
    void CarryFrameTime(SimulationClock& clock, float owed, int64_t frameMicroseconds);

    // Nanoseconds of a monotonic clock.
    int64_t SteadyNanoseconds();

    // Measures frames end to end: each lap runs from the previous lap (or
    // Start) to now, so nothing of a frame (events, camera, refresh, trace,
    // presentation, simulation) escapes the time the simulation is owed, and
    // the steps keep pace with real time.
    class FrameTimer
    {
    public:
        explicit FrameTimer(std::function<int64_t()> now = SteadyNanoseconds) : now(std::move(now)) {}

        // The frame loop begins.
        void Start() { mark = now(); }
        // Whole microseconds since the last lap (or Start); the next lap starts now.
        int64_t LapMicroseconds();

    private:
        std::function<int64_t()> now;
        int64_t mark = 0;
    };
}
