#pragma once

// The automatic render scale: the trace's side over the window's, chosen so
// the frame fits the target rate. Only the trace shrinks with the scale (its
// cost goes with its pixels, the square of the scale); the rest of the frame
// (the refresh, the presentation, the buffer swap) does not, so the trace is
// given what the rest leaves of the frame's budget, and never less than a
// share of it: when the rest alone overruns the budget, a smaller trace
// would only blur the view without making the game faster.

namespace Game
{
    class ScaleGovernor
    {
    public:
        static constexpr float TargetFramesPerSecond = 60.0f;
        static constexpr float LowestScale = 0.25f;
        // The least share of the frame's budget the trace is given.
        static constexpr float LeastTraceShare = 0.3f;

        // Takes one frame's real duration and its trace's; true when the
        // scale changed (judged every half second, in steps of 1/20).
        bool Frame(double frameSeconds, double traceSeconds);
        float Scale() const { return scale; }
        // Starts from a scale again (the option turned on, a new window).
        void Reset(float start = 1.0f);

    private:
        float scale = 1.0f;
        double frameSum = 0.0;
        double traceSum = 0.0;
        int frames = 0;
    };
}
