/*
 * Adds each simulation step's outcome to the running figures and keeps two countdowns, in seconds,
 * for the hit effects: Record refills them and Fade runs them down to zero.
 */
#include "Game/Loop/Scoreboard.h"

#include <algorithm>

#include "Game/Loop/FixedStep.h"

namespace Game
{
    void Tally(MatchFigures& figures, const StepOutcome& outcome)
    {
        figures.seconds += StepSeconds;
        figures.shots += outcome.shotFired ? 1u : 0u;
        // One shot hurting three demons adds one hit, not three.
        figures.hits += outcome.enemiesHit > 0 ? 1u : 0u;
        figures.kills += static_cast<unsigned>(outcome.killed.size());
    }

    void Record(HitFeedback& feedback, const StepOutcome& outcome)
    {
        if (outcome.playerHits > 0)
            feedback.hurt = HurtFlashSeconds;
        if (outcome.enemiesHit > 0)
            feedback.hit = HitMarkerSeconds;
    }

    void Fade(HitFeedback& feedback, float seconds)
    {
        feedback.hurt = std::max(0.0f, feedback.hurt - seconds);
        feedback.hit = std::max(0.0f, feedback.hit - seconds);
    }
}
