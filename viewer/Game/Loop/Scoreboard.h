#pragma once

// What the player is shown about the game beyond the traced view: the
// figures of the game so far (for the end screens) and the short-lived hit
// feedback (the red flash when hurt, the marker when a shot hurts a demon).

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

    // Seconds left of each effect; they fade in real time (also on the end
    // screens; a pause holds them).
    struct HitFeedback
    {
        float hurt = 0.0f;
        float hit = 0.0f;

        // 0..1, how strongly each shows now.
        float HurtStrength() const { return hurt / HurtFlashSeconds; }
        float HitStrength() const { return hit / HitMarkerSeconds; }
    };

    // Restarts the flash when the player was hit and the marker when a shot hurt a demon.
    void Record(HitFeedback& feedback, const StepOutcome& outcome);

    // Lets `seconds` of real time pass.
    void Fade(HitFeedback& feedback, float seconds);
}
