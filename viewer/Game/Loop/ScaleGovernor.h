#pragma once

// The automatic render scale: the trace's side over the window's, lowered
// when the frame rate falls under the target and raised again when there is
// time to spare. The trace's cost goes with its pixels, the square of the
// scale, so the step is the square root of how far the rate is off.

namespace Game
{
    class ScaleGovernor
    {
    public:
        static constexpr float TargetFramesPerSecond = 60.0f;
        static constexpr float LowestScale = 0.25f;

        // Takes one frame's real duration; true when the scale changed (at
        // most every half second, in steps of 1/20).
        bool Frame(double seconds);
        float Scale() const { return scale; }
        // Starts from a scale again (a new window size, the option turned on).
        void Reset(float start = 1.0f);

    private:
        float scale = 1.0f;
        double seconds = 0.0;
        int frames = 0;
    };
}
