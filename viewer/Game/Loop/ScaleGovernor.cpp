#include "Game/Loop/ScaleGovernor.h"

#include <algorithm>
#include <cmath>

namespace Game
{
    namespace
    {
        constexpr double Period = 0.5;    // seconds of frames judged at once
        constexpr double Margin = 0.95;   // aim a little under the budget
        constexpr double Headroom = 0.8;  // raise only when the bigger trace still fits this share of it
        constexpr float Notch = 0.05f;
    }

    void ScaleGovernor::Reset(float start)
    {
        scale = std::clamp(start, LowestScale, 1.0f);
        frameSum = 0.0;
        traceSum = 0.0;
        frames = 0;
    }

    bool ScaleGovernor::Frame(double frameSeconds, double traceSeconds)
    {
        frameSum += frameSeconds;
        traceSum += std::min(traceSeconds, frameSeconds);
        ++frames;
        if (frameSum < Period)
            return false;
        const double frame = frameSum / frames;
        const double trace = traceSum / frames;
        frameSum = traceSum = 0.0;
        frames = 0;
        if (trace <= 0.0)
            return false;

        const double budget = Margin / TargetFramesPerSecond;
        const double rest = frame - trace;
        const double traceBudget = std::max(budget - rest, LeastTraceShare * budget);
        // The scales whose trace would take the trace's budget, and a little
        // less of it: down at once past the first, up only under the second,
        // so the scale does not swing between two notches.
        const double down = scale * std::sqrt(traceBudget / trace);
        const double up = scale * std::sqrt(Headroom * traceBudget / trace);
        auto notched = [](double value) { return std::floor(static_cast<float>(value) / Notch + 1e-3f) * Notch; };
        float next = scale;
        if (trace > traceBudget)
            next = std::min(notched(down), scale - Notch);
        else if (notched(up) >= scale + Notch - 1e-4f)
            next = notched(up);
        next = std::clamp(next, LowestScale, 1.0f);
        if (std::fabs(next - scale) < 1e-4f)
            return false;
        scale = next;
        return true;
    }
}
