/*
 * Applies each step's outcome to the match and resets world and match together for a new game.
 */
#include "Game/Loop/Match.h"

#include "Game/Present/Hud.h"

namespace Game
{
    std::string TakeStepOutcome(Match& match, const StepOutcome& outcome, GameState& state)
    {
        // Tallied before the end is tested, so the end line includes the final step.
        Tally(match.figures, outcome);
        Record(match.feedback, outcome);
        if (!ApplyStepOutcome(outcome, state))
            return "";
        return std::string(state == Won ? "Every demon is dead: you win." : "You died.") + " " +
               FiguresLine(match.figures) + ". Enter: menu, Escape: quit.";
    }

    void StartNewMatch(World& world, Match& match, Difficulty difficulty)
    {
        StartNewGame(world);
        ApplyDifficulty(world.cast, difficulty);
        match = {};
        // Must follow the reset, which puts the difficulty back to Normal.
        match.difficulty = difficulty;
    }
}
