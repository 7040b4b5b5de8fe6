/*
 * Keeps one best time per difficulty in a small text file and turns a finished game's figures into
 * a score and a summary line. RecordWin changes only the BestTimes in memory, so a record lasts
 * beyond the run only if WriteBestTimes follows it. SummaryLine reads the time from the same
 * table, so a win has to be recorded first.
 */
#include "Game/Loop/BestTimes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Game/Startup/Settings.h"

namespace Game
{
    namespace
    {
        constexpr Difficulty Levels[] = {Difficulty::Easy, Difficulty::Normal, Difficulty::Hard};

        std::string Clock(float seconds)
        {
            // The fraction is cut, not rounded: 83.9 seconds shows as 1:23.
            const int whole = static_cast<int>(seconds);
            char text[32];
            std::snprintf(text, sizeof(text), "%d:%02d", whole / 60, whole % 60);
            return text;
        }

        std::string Upper(std::string text)
        {
            // toupper is undefined for negative values, which a plain char can hold, hence the
            // cast.
            for (char& c : text)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return text;
        }
    }

    std::string BestTimesPath(const std::string& settingsFile)
    {
        if (settingsFile.empty())
            return "";
        return (std::filesystem::path(settingsFile).parent_path() / "best-times.conf").string();
    }

    BestTimes ReadBestTimes(const std::string& path)
    {
        BestTimes times;
        std::ifstream file(path);
        std::string line;
        while (std::getline(file, line))
        {
            char name[16] = {};
            float seconds = 0.0f;
            // The width of 15 leaves room for the terminator in name. The negated comparison also
            // turns away NaN, and lines that do not match, such as the heading, are skipped. If a
            // level appears twice, the later line wins.
            if (std::sscanf(line.c_str(), " %15[a-z] = %f", name, &seconds) != 2 || !(seconds > 0.0f) ||
                !std::isfinite(seconds))
                continue;
            for (Difficulty level : Levels)
                if (name == std::string(DifficultyName(level)))
                    times.For(level) = seconds;
        }
        return times;
    }

    bool WriteBestTimes(const std::string& path, const BestTimes& times)
    {
        std::error_code status;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), status);
        std::ofstream file(path, std::ios::trunc);
        file << "# The fastest win on each difficulty, in seconds of play.\n";
        for (Difficulty level : Levels)
            if (times.For(level) > 0.0f)
                file << DifficultyName(level) << " = " << times.For(level) << "\n";
        // Flushing here brings a failed write into the result; a file that never opened also gives
        // false.
        return static_cast<bool>(file.flush());
    }

    bool RecordWin(BestTimes& times, Difficulty difficulty, float seconds)
    {
        float& best = times.For(difficulty);
        // Zero means no win yet, so a first win passes; an equal time is no record.
        if (best > 0.0f && best <= seconds)
            return false;
        best = seconds;
        return true;
    }

    unsigned Score(const MatchFigures& figures, float health, bool won)
    {
        // Three kills, 12 hits and 50 health give 4700; winning in 100 seconds adds 3000, making
        // 7700. The bonus reaches zero at 250 seconds.
        float score = 1000.0f * static_cast<float>(figures.kills) + 100.0f * static_cast<float>(figures.hits) +
                      10.0f * std::max(0.0f, health);
        if (won)
            score += std::max(0.0f, 5000.0f - 20.0f * figures.seconds);
        return static_cast<unsigned>(std::lround(score));
    }

    std::string SummaryLine(unsigned score, const BestTimes& times, Difficulty difficulty, bool newBest)
    {
        std::string line = "SCORE " + std::to_string(score);
        const std::string level = Upper(DifficultyName(difficulty));
        if (newBest)
            line += "   NEW BEST TIME " + Clock(times.For(difficulty)) + " (" + level + ")";
        else if (times.For(difficulty) > 0.0f)
            line += "   BEST TIME " + Clock(times.For(difficulty)) + " (" + level + ")";
        else
            line += "   " + level;
        return line;
    }
}
