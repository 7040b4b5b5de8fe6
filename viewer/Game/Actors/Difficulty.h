#pragma once

// How hard the demons fight. Normal is the game's own rules; easy spreads
// the demons' throws over their think interval (so volleys do not land
// together) and slows the fireballs; hard makes the demons decide more
// often and the fireballs fly faster.

namespace Game
{
    struct Cast;

    enum class Difficulty { Easy, Normal, Hard };

    struct DifficultyRules
    {
        float fireballSpeed;    // units per second
        float thinkInterval;    // seconds between a demon's decisions
        float throwStagger;     // each demon's first decision this much after the one before
    };

    DifficultyRules RulesFor(Difficulty difficulty);

    // The cast takes the rules: the fireballs' speed, and each enemy's think
    // interval and (for a game about to start) its think timer.
    void ApplyDifficulty(Cast& cast, Difficulty difficulty);
}
