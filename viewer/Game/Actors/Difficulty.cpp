/*
 * Maps a difficulty to its rules and writes them over the cast's fireball speed and each enemy's
 * think interval and timer.
 */
#include "Game/Actors/Difficulty.h"

#include "Game/Actors/Cast.h"
#include "Game/Actors/Rules.h"

namespace Game
{
    DifficultyRules RulesFor(Difficulty difficulty)
    {
        switch (difficulty)
        {
        case Difficulty::Easy: return {650.0f, 2.4f, 0.6f};
        case Difficulty::Hard: return {1400.0f, 1.6f, 0.0f};
        case Difficulty::Normal:
        default: return {ProjectileSpeed, 2.0f, 0.0f};
        }
    }

    void ApplyDifficulty(Cast& cast, Difficulty difficulty)
    {
        const DifficultyRules rules = RulesFor(difficulty);
        cast.fireballSpeed = rules.fireballSpeed;
        float offset = 0.0f;
        for (auto& enemy : cast.enemies)
        {
            enemy->thinkInterval = rules.thinkInterval;
            // On easy the first three enemies start at 2.4, 3.0 and 3.6 seconds; equal intervals
            // afterwards roughly keep that spacing.
            enemy->thinkTimer = rules.thinkInterval + offset;
            offset += rules.throwStagger;
        }
    }
}
