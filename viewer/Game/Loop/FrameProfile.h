#pragma once

// Where a frame's time goes, for --profile: per-phase sums over a reporting
// period, printed as milliseconds per frame with the real frame rate.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

namespace Game
{
    enum class Phase : int
    {
        Input,      // events, walking, mouse look, camera
        Refresh,    // Aggregate::Refresh
        Trace,      // ray generation and rendering
        Upload,     // read-back and texture upload
        Overlay,    // clearing, the frame quad, sprites, title
        Display,    // buffer swap
        Gather,     // render list walk
        Skinning,   // animated triangle streams
        SetData,    // their upload to the library
        Simulation, // fixed steps
        Lights,     // choosing the frame's lights
        Count
    };

    class FrameProfile
    {
    public:
        using Clock = std::chrono::steady_clock;

        // Starts a period now (the frame loop begins; start-up is not a frame).
        void StartPeriod() { periodStart = Clock::now(); }
        void Add(Phase phase, int64_t nanoseconds) { sums[static_cast<int>(phase)] += nanoseconds; }
        // Counts simulation steps, so the report can say how the game's time keeps pace with real time.
        void AddSteps(int64_t count)
        {
            steps += count;
            frameSteps += count;
        }
        // The size the frame was traced at (the window's, or less under a render scale).
        void SetTraceSize(unsigned width, unsigned height)
        {
            traceWidth = width;
            traceHeight = height;
        }
        // Counts a frame; true when the period is over and a report is due.
        bool EndFrame(double periodSeconds = 5.0);
        // "Profile: F frames/s over N frames, S simulated s per s, at most K steps a frame,
        // trace WxH | ms per frame: input a, ..." for the period, then starts a new one.
        std::string Report();
        int64_t TotalFrames() const { return totalFrames; }
        // Frames counted since the last report.
        int64_t PeriodFrames() const { return frames; }
        // One trace of the period with its lights and one of the same view
        // without: the report gives the lighting's share of the trace from them.
        void SetLitTrace(int64_t nanoseconds) { litTrace = nanoseconds; }
        void SetUnlitTrace(int64_t nanoseconds) { unlitTrace = nanoseconds; }

    private:
        std::array<int64_t, static_cast<int>(Phase::Count)> sums{};
        Clock::time_point periodStart = Clock::now();
        int64_t frames = 0;
        int64_t totalFrames = 0;
        int64_t steps = 0;
        int64_t litTrace = 0, unlitTrace = 0; // 0: not measured this period
        int64_t frameSteps = 0;    // steps of the frame under way
        int64_t maxFrameSteps = 0; // the most steps one frame of the period took
        unsigned traceWidth = 0;
        unsigned traceHeight = 0;
    };

    // Measures the time until the end of scope into a profile phase.
    class PhaseTimer
    {
    public:
        PhaseTimer(FrameProfile& profile, Phase phase) : profile(profile), phase(phase) {}
        ~PhaseTimer()
        {
            profile.Add(phase, std::chrono::duration_cast<std::chrono::nanoseconds>(FrameProfile::Clock::now() - start)
                                   .count());
        }
        PhaseTimer(const PhaseTimer&) = delete;
        PhaseTimer& operator=(const PhaseTimer&) = delete;

    private:
        FrameProfile& profile;
        Phase phase;
        FrameProfile::Clock::time_point start = FrameProfile::Clock::now();
    };
}
