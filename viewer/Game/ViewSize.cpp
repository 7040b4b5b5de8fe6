/*
 * Fits the trace, its presentation and the camera to a new window size, resizing the bridge first
 * because the other two read its new dimensions.
 */
#include "Game/ViewSize.h"

#include <algorithm>
#include <cmath>

namespace Game
{
    TraceSize ScaledTraceSize(unsigned width, unsigned height, float scale)
    {
        auto side = [scale](unsigned window) {
            // The window caps the 16-pixel floor: at scale 0.25, a side of 480 gives 120, 40 gives
            // 16, and 10 stays 10.
            const unsigned scaled = static_cast<unsigned>(std::lround(static_cast<double>(window) * scale));
            return std::min(window, std::max(16u, scaled));
        };
        return {side(width), side(height)};
    }

    bool ResizeView(Presentation& presentation, RenderBridge& bridge, Engine::PerspectiveCamera& camera,
                    unsigned width, unsigned height, float scale)
    {
        if (width == 0 || height == 0)
            return false;
        const TraceSize trace = ScaledTraceSize(width, height, scale);
        bridge.Resize(trace.width, trace.height);
        presentation.Resize(bridge.Pixels(), bridge.Width(), bridge.Height(), width, height);
        camera.aspect = static_cast<float>(bridge.Width()) / static_cast<float>(bridge.Height());
        camera.projectionValid = false;
        return true;
    }
}
