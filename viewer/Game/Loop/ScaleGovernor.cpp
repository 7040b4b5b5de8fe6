#include "Game/Loop/ScaleGovernor.h"

#include <algorithm>
#include <cmath>

namespace Game
{
    namespace
    {
        constexpr double Period = 0.5;          // seconds of frames judged at once
        constexpr float Headroom = 1.3f;        // raise only when this much faster than the target (a notch up costs up to 1.2 times the pixels)
        constexpr float Notch = 0.05f;

        float ToNotch(float scale) { return std::round(scale / Notch) * Notch; }
    }

    void ScaleGovernor::Reset(float start)
    {
        scale = std::clamp(start, LowestScale, 1.0f);
        seconds = 0.0;
        frames = 0;
    }

    bool ScaleGovernor::Frame(double frameSeconds)
    {
        seconds += frameSeconds;
        ++frames;
        if (seconds < Period)
            return false;
        const float rate = static_cast<float>(frames / seconds);
        seconds = 0.0;
        frames = 0;

        float wanted = scale;
        if (rate < TargetFramesPerSecond)
            wanted = scale * std::max(0.6f, std::sqrt(rate / (TargetFramesPerSecond * 1.05f)));
        else if (rate > TargetFramesPerSecond * Headroom)
            wanted = scale * std::min(1.15f, std::sqrt(rate / (TargetFramesPerSecond * Headroom)));
        // Down a whole notch at least when too slow; up only by whole notches.
        float next = scale;
        if (rate < TargetFramesPerSecond)
            next = std::min(ToNotch(wanted), scale - Notch);
        else if (rate > TargetFramesPerSecond * Headroom)
            next = std::max(scale + Notch, std::floor(wanted / Notch) * Notch);
        next = std::clamp(next, LowestScale, 1.0f);
        if (std::fabs(next - scale) < 1e-4f)
            return false;
        scale = next;
        return true;
    }
}
