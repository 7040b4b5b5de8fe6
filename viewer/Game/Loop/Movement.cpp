/*
 * Turns held keys into a walk vector and pointer offsets into camera rotation. MouseLookDelta has
 * to read the stored mouse position before ApplyMouseLook runs, which overwrites it with the
 * view's centre.
 */
#include "Game/Loop/Movement.h"

#include <cmath>

namespace Game
{
    Engine::Vector4 WalkVector(const Controls& controls, const Engine::Vector4& forward, const Engine::Vector4& up)
    {
        Engine::Vector4 walk{0.0f, 0.0f, 0.0f, 0.0f};
        Engine::Vector4 side = Engine::Cross3(forward, up);
        if (controls.forward)
            walk = walk + forward;
        if (controls.backward)
            walk = walk - forward;
        if (controls.left)
            walk = walk - side;
        if (controls.right)
            walk = walk + side;

        // Opposite keys cancel to a zero vector, which has no direction to normalise.
        if (Engine::Length4(walk) > 0.0f)
        {
            walk.w = 0.0f;
            walk = Engine::Normalize3(walk);
        }
        walk = walk * WalkSpeed;
        if (controls.run)
            walk = walk * RunFactor;
        return walk;
    }

    LookDelta MouseLookDelta(const Controls& controls, int width, int height)
    {
        // A positive dx means left of the centre: at width 800, mouseX 390 gives 10.
        return {(width >> 1) - controls.mouseX, (height >> 1) - controls.mouseY};
    }

    void ApplyMouseLook(Controls& controls, Engine::Camera& camera, const LookDelta& delta, int width, int height,
                        const LookOptions& options)
    {
        // Done before the settle check, so a dropped delta is used up too and does not return next
        // frame.
        RecentreStoredMouse(controls, width, height);
        if (controls.lookSettleFrames > 0)
        {
            --controls.lookSettleFrames;
            return;
        }
        const float radians = LookRadiansPerPixel * options.sensitivity;
        if (delta.dx != 0 || delta.dy != 0)
            camera.Rotate(delta.dx * radians, delta.dy * radians * (options.inverted ? -1.0f : 1.0f));
    }

    void SettleLook(Controls& controls) { controls.lookSettleFrames = LookSettleFrames; }

    void RecentreStoredMouse(Controls& controls, int width, int height)
    {
        controls.mouseX = width >> 1;
        controls.mouseY = height >> 1;
    }
}
