#pragma once

// The player's walk vector and mouse look, from the controls and the camera.

#include "Engine/Cameras/Camera.h"
#include "Game/Loop/Controls.h"

namespace Game
{
    constexpr float WalkSpeed = 2.0f;     // units per physics step
    constexpr float RunFactor = 2.0f;     // Left Shift doubles it
    constexpr float LookRadiansPerPixel = 0.004f;

    // Sum of +F (forward), -F (backward), -F x U (left), +F x U (right) over
    // all four components, normalised with w = 0 when not zero, times 2 and
    // times 2 again while running. Not flattened: looking down tilts it.
    Engine::Vector4 WalkVector(const Controls& controls, const Engine::Vector4& forward, const Engine::Vector4& up);

    struct LookDelta
    {
        int dx = 0;
        int dy = 0;
    };

    // Pixels the mouse moved away from the centre of a width x height view.
    LookDelta MouseLookDelta(const Controls& controls, int width, int height);

    // The player's mouse settings.
    struct LookOptions
    {
        float sensitivity = 1.0f; // times LookRadiansPerPixel
        bool inverted = false;    // mouse forward (up the screen) looks down
    };

    // Turns the camera by a look delta (yaw from dx, pitch from dy) and
    // records the window centre as the last mouse position: the pointer is
    // re-centred right after, and the event that reports the re-centring may
    // come frames later; until it does, the same delta must not be applied
    // again. While the look settles (SettleLook) the delta is dropped.
    void ApplyMouseLook(Controls& controls, Engine::Camera& camera, const LookDelta& delta, int width, int height,
                        const LookOptions& options = {});

    constexpr int LookSettleFrames = 3;

    // The view changed size: the next few deltas measure the pointer against
    // the old centre (or the window manager's move of it), not the player's
    // hand, and are dropped.
    void SettleLook(Controls& controls);

    // Where the pointer stands once the game re-centres it.
    void RecentreStoredMouse(Controls& controls, int width, int height);
}
