/*
 * Turns the outcome of a simulation step into running totals and into countdown timers for the
 * on-screen feedback. Tally and Record both read a StepOutcome, while Fade only runs the timers
 * down by the time its caller passes. Both lists stay oldest first because Record appends and Fade
 * removes without reordering.
 */
#include "Game/Loop/Scoreboard.h"

#include <algorithm>
#include <cmath>

#include "Game/Loop/FixedStep.h"

namespace Game
{
    void Tally(MatchFigures& figures, const StepOutcome& outcome)
    {
        figures.seconds += StepSeconds;
        figures.shots += outcome.shotFired ? 1u : 0u;
        // One shot is one hit however many demons it hurts: enemiesHit of 3 still adds 1.
        figures.hits += outcome.enemiesHit > 0 ? 1u : 0u;
        figures.kills += static_cast<unsigned>(outcome.killed.size());
    }

    void Record(HitFeedback& feedback, const StepOutcome& outcome)
    {
        if (outcome.playerHits > 0)
            feedback.hurt = HurtFlashSeconds;
        if (outcome.enemiesHit > 0)
            feedback.hit = HitMarkerSeconds;
        if (outcome.shotFired)
        {
            feedback.recoil = RecoilSeconds;
            feedback.flash = MuzzleFlashSeconds;
        }
        if (outcome.shotFired && outcome.shotHit)
        {
            feedback.marks.push_back({outcome.hitPoint, ShotMarkSeconds});
            // A call adds at most one mark, so dropping the front one restores the limit.
            if (feedback.marks.size() > ShotMarksKept)
                feedback.marks.erase(feedback.marks.begin());
        }
        for (const Engine::Vector4& from : outcome.hitsFrom)
            feedback.cues.push_back({from, DamageCueSeconds});
        // One step can bring several hits: with 3 cues held and 3 new, the first 2 of the 6 go.
        if (feedback.cues.size() > DamageCuesShown)
            feedback.cues.erase(feedback.cues.begin(),
                                feedback.cues.end() - static_cast<std::ptrdiff_t>(DamageCuesShown));
    }

    void Fade(HitFeedback& feedback, float seconds)
    {
        feedback.hurt = std::max(0.0f, feedback.hurt - seconds);
        feedback.hit = std::max(0.0f, feedback.hit - seconds);
        feedback.recoil = std::max(0.0f, feedback.recoil - seconds);
        feedback.flash = std::max(0.0f, feedback.flash - seconds);
        for (ShotMarkAt& mark : feedback.marks)
            mark.seconds -= seconds;
        feedback.marks.erase(std::remove_if(feedback.marks.begin(), feedback.marks.end(),
                                            [](const ShotMarkAt& mark) { return mark.seconds <= 0.0f; }),
                             feedback.marks.end());
        for (DamageCue& cue : feedback.cues)
            cue.seconds -= seconds;
        feedback.cues.erase(std::remove_if(feedback.cues.begin(), feedback.cues.end(),
                                           [](const DamageCue& cue) { return cue.seconds <= 0.0f; }),
                            feedback.cues.end());
    }

    // Only the ratio of the two sums matters, so neither vector needs unit length; height is
    // ignored. With forward (0, 0, -1), right is x = 1, z = 0, and direction (1, 0, 0) gives
    // atan2(1, 0), a quarter turn right.
    float ScreenAngle(const Engine::Vector4& direction, const Engine::Vector4& forward)
    {
        // On the ground plane: ahead is forward, right is forward x up.
        const float aheadX = forward.x;
        const float aheadZ = forward.z;
        const float rightX = -forward.z;
        const float rightZ = forward.x;
        return std::atan2(direction.x * rightX + direction.z * rightZ, direction.x * aheadX + direction.z * aheadZ);
    }
}
