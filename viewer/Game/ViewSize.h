#pragma once

// A new window size reaches three owners: the trace (the bridge's render
// target), the presentation (viewport, frame texture, unpack buffer) and the
// camera's aspect.

#include "Engine/Cameras/PerspectiveCamera.h"
#include "Game/Bridge/RenderBridge.h"
#include "Game/Present/Presentation.h"

namespace Game
{
    struct TraceSize
    {
        unsigned width, height;
    };

    // The traced size for a window of width x height at `scale` (0.25..1):
    // each side scaled and rounded, at least 16 pixels.
    TraceSize ScaledTraceSize(unsigned width, unsigned height, float scale);

    // The presentation takes the window's size, the trace that size at
    // `scale` (shown scaled up), and the camera the trace's aspect. A
    // minimised window reports 0 x 0, which no render target can have: such a
    // resize is skipped (returns false).
    bool ResizeView(Presentation& presentation, RenderBridge& bridge, Engine::PerspectiveCamera& camera,
                    unsigned width, unsigned height, float scale = 1.0f);
}
