#pragma once

// The lights of a frame, chosen by the game: the moonlight (a directional key
// light with shadows), the eight brazier fires (flickering orange point
// lights), every fireball in flight (a moving orange point light) and the
// muzzle flash after a shot (a short bright light at the gun). A frame takes
// the moonlight, the muzzle flash while it lasts (without shadows: it sits at
// the eye, where its shadows fall out of view) and, within the light budget,
// the point lights whose reach comes nearest the eye (fireballs ranked 200
// units nearer than they are), with shadows, and the next
// UnshadowedPointLights of them without. The render bridge hands them to the library.

#include <array>
#include <vector>

#include "Engine/Math/Vector4.h"
#include "Game/Actors/Cast.h"

namespace Game
{
    struct SceneLight
    {
        bool point = true;
        Engine::Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};  // point lights
        Engine::Vector4 direction{0.0f, 1.0f, 0.0f, 0.0f}; // directional: towards the light
        float colour[3] = {1.0f, 1.0f, 1.0f};
        float radius = 1.0f;
        bool shadows = true;
    };

    // Where the flames of the level's braziers burn (the level's generator
    // places them: tools/assets/level.py), a little above their bowls.
    extern const std::array<Engine::Vector4, 8> BrazierFires;

    constexpr float BrazierRadius = 320.0f;
    constexpr float FireballRadius = 260.0f;
    constexpr float MuzzleFlashRadius = 240.0f;
    constexpr size_t UnshadowedPointLights = 4;

    // A brazier's brightness at a time, between 0.7 and 1.15: a few unrelated
    // waves, so the eight fires never flicker in step.
    float Flicker(float seconds, int brazier);

    // What a frame needs to choose its lights.
    struct LightingMoment
    {
        Engine::Vector4 eye;
        Engine::Vector4 forward;
        float seconds = 0.0f;      // the game's clock, for the flicker
        float muzzleFlash = 0.0f;  // seconds of the flash left (0: none)
        int pointLightBudget = 4;  // point lights with shadows (then UnshadowedPointLights without)
        bool moonShadows = true;   // whether the moonlight casts shadows
    };

    // The moonlight first, then the chosen point lights (see the top), at
    // most 16 in all.
    std::vector<SceneLight> ChooseLights(const Cast& cast, const LightingMoment& moment);
}
