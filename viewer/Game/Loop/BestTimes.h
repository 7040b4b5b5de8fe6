#pragma once

// The fastest win on each difficulty, kept between runs beside the settings
// file, and the score a game ends with.

#include <string>

#include "Game/Actors/Difficulty.h"
#include "Game/Loop/Scoreboard.h"

namespace Game
{
    struct BestTimes
    {
        float seconds[3] = {0.0f, 0.0f, 0.0f}; // by Difficulty; 0: no win yet

        float& For(Difficulty difficulty) { return seconds[static_cast<int>(difficulty)]; }
        float For(Difficulty difficulty) const { return seconds[static_cast<int>(difficulty)]; }
    };

    // best-times.conf in the settings file's folder ("" without one).
    std::string BestTimesPath(const std::string& settingsFile);

    // Lines "easy = 83.5"; a missing or damaged file reads as no wins (a
    // damaged one is not worth stopping a game for).
    BestTimes ReadBestTimes(const std::string& path);
    bool WriteBestTimes(const std::string& path, const BestTimes& times);

    // A win in `seconds`: true when it is the best on that difficulty (kept in `times`).
    bool RecordWin(BestTimes& times, Difficulty difficulty, float seconds);

    // Kills, accuracy, the health left and, for a win, speed:
    // 1000 a kill, 100 a hit, 10 a point of health, and a win 5000 less 20 a second (not below 0).
    unsigned Score(const MatchFigures& figures, float health, bool won);

    // "SCORE 7310   BEST TIME 1:23 (NORMAL)", with "NEW BEST TIME" for a record.
    std::string SummaryLine(unsigned score, const BestTimes& times, Difficulty difficulty, bool newBest);
}
