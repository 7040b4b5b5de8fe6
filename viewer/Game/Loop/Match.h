#pragma once

// One game, from the menu's Enter to its end screen, as the frame loop keeps
// it beside the actors: the figures the end screen and the console show, the
// hit feedback and the simulation clock. A new game starts all of it afresh.

#include <string>

#include "Game/Actors/Difficulty.h"
#include "Game/Actors/Rules.h"
#include "Game/Loop/FixedStep.h"
#include "Game/Loop/Scoreboard.h"
#include "Game/World/World.h"

namespace Game
{
    struct Match
    {
        MatchFigures figures;
        HitFeedback feedback;
        SimulationClock clock;
        Difficulty difficulty = Difficulty::Normal;
        std::string endSummary; // the end screen's score and best-time line, once the game ended
    };

    // Takes what one simulation step did: tallied, its feedback recorded, and
    // `state` moved to an end screen when the step ended the game. Returns the
    // console's end line when it did ("You died. TIME 0:42   SHOTS 3   HITS 1
    // KILLS 0. Enter: menu, Escape: quit."), otherwise "".
    std::string TakeStepOutcome(Match& match, const StepOutcome& outcome, GameState& state);

    // A new game in the built world: the actors and the camera as at the
    // start (StartNewGame) under the rules of `difficulty`, and the match
    // from zero.
    void StartNewMatch(World& world, Match& match, Difficulty difficulty = Difficulty::Normal);
}
