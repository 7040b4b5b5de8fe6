#pragma once

// What the player is shown about the game beyond the traced view: the
// figures of the game so far (for the end screens) and the short-lived hit
// feedback (the red flash when hurt, the marker when a shot hurts a demon).

#include <vector>

#include "Game/Actors/Rules.h"

namespace Game
{
    struct MatchFigures
    {
        float seconds = 0.0f; // simulated play time
        unsigned shots = 0;   // shots fired
        unsigned hits = 0;    // shots that hurt at least one demon
        unsigned kills = 0;   // demons killed
    };

    // Adds one simulation step and what happened in it.
    void Tally(MatchFigures& figures, const StepOutcome& outcome);

    constexpr float HurtFlashSeconds = 0.4f;
    constexpr float HitMarkerSeconds = 0.25f;
    constexpr float DamageCueSeconds = 1.2f;
    constexpr size_t DamageCuesShown = 4; // the newest; older ones give way

    constexpr float RecoilSeconds = 0.18f;
    constexpr float MuzzleFlashSeconds = 0.1f;
    constexpr float ShotMarkSeconds = 6.0f;
    constexpr size_t ShotMarksKept = 12;

    // Where a shot landed, as long as it shows.
    struct ShotMarkAt
    {
        Engine::Vector4 at;
        float seconds = 0.0f;
    };

    // Where a hit on the player came from, as long as it shows.
    struct DamageCue
    {
        Engine::Vector4 from; // world direction, from the player towards the thrower
        float seconds = 0.0f;
    };

    // Seconds left of each effect; they fade in real time (also on the end
    // screens; a pause holds them).
    struct HitFeedback
    {
        float hurt = 0.0f;
        float hit = 0.0f;
        std::vector<DamageCue> cues; // oldest first
        float recoil = 0.0f;         // the gun kicks back and settles
        float flash = 0.0f;          // the muzzle flash
        std::vector<ShotMarkAt> marks; // oldest first

        // 0..1, how strongly each shows now.
        float HurtStrength() const { return hurt / HurtFlashSeconds; }
        float HitStrength() const { return hit / HitMarkerSeconds; }
    };

    // Restarts the flash when the player was hit and the marker when a shot
    // hurt a demon; a direction cue per hit.
    void Record(HitFeedback& feedback, const StepOutcome& outcome);

    // Lets `seconds` of real time pass.
    void Fade(HitFeedback& feedback, float seconds);

    // The screen angle of a world direction for a view along `forward`
    // (radians, clockwise from straight ahead: right is +pi/2, behind +-pi).
    float ScreenAngle(const Engine::Vector4& direction, const Engine::Vector4& forward);
}
