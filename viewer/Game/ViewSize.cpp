/*
 * Passes a new window size on, the bridge first, because the presentation and the aspect take
 * pixels and size back from it.
 */
#include "Game/ViewSize.h"

namespace Game
{
    bool ResizeView(Presentation& presentation, RenderBridge& bridge, Engine::PerspectiveCamera& camera,
                    unsigned width, unsigned height)
    {
        if (width == 0 || height == 0)
            return false;
        bridge.Resize(width, height);
        presentation.Resize(bridge.Pixels(), bridge.Width(), bridge.Height());
        camera.aspect = static_cast<float>(bridge.Width()) / static_cast<float>(bridge.Height());
        // The stored projection was built for the old aspect.
        camera.projectionValid = false;
        return true;
    }
}
