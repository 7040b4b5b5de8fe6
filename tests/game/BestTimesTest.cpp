// The end screen's score, the best time kept per difficulty, and the rules
// each difficulty gives the demons.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Game/Actors/Cast.h"
#include "Game/Actors/Difficulty.h"
#include "Game/Actors/Rules.h"
#include "Game/Loop/BestTimes.h"

using namespace Game;

TEST(BestTimes, KeptPerDifficultyAndReadBack)
{
    const std::string folder = testing::TempDir() + "best-times-test";
    // Times left by an earlier run would break the check for no wins; a failed ASSERT below skips
    // the clean-up at the end.
    std::filesystem::remove_all(folder);
    // Only the folder is taken from the settings path; settings.conf itself is never created here.
    const std::string path = BestTimesPath(folder + "/settings.conf");
    EXPECT_EQ(folder + "/best-times.conf", path);

    BestTimes times = ReadBestTimes(path);
    EXPECT_EQ(0.0f, times.For(Difficulty::Normal)) << "no file: no wins yet";
    // The stored 0 means no win yet, so it must not count as a time that 95 seconds fails to beat.
    EXPECT_TRUE(RecordWin(times, Difficulty::Normal, 95.0f));
    EXPECT_FALSE(RecordWin(times, Difficulty::Normal, 101.0f)) << "slower is no record";
    EXPECT_TRUE(RecordWin(times, Difficulty::Normal, 80.5f));
    EXPECT_TRUE(RecordWin(times, Difficulty::Hard, 120.0f));
    // Nothing in the test creates the folder after removing it, so the write has to succeed all
    // the same.
    ASSERT_TRUE(WriteBestTimes(path, times));

    const BestTimes read = ReadBestTimes(path);
    EXPECT_FLOAT_EQ(80.5f, read.For(Difficulty::Normal));
    EXPECT_FLOAT_EQ(120.0f, read.For(Difficulty::Hard));
    EXPECT_EQ(0.0f, read.For(Difficulty::Easy));

    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next read.
    std::ofstream(path) << "normal = fast\nhard = -3\neasy = 70\n";
    const BestTimes damaged = ReadBestTimes(path);
    // Each entry is judged by itself: a word or a negative time reads as no win, and the good line
    // after them still counts.
    EXPECT_EQ(0.0f, damaged.For(Difficulty::Normal));
    EXPECT_EQ(0.0f, damaged.For(Difficulty::Hard));
    EXPECT_FLOAT_EQ(70.0f, damaged.For(Difficulty::Easy));
    std::filesystem::remove_all(folder);
}

TEST(BestTimes, ScoreAndSummary)
{
    MatchFigures figures;
    figures.seconds = 100.0f;
    figures.shots = 40;
    figures.hits = 20;
    figures.kills = 4;
    // The 600 comes from the health of 60 and the 3000 from finishing in 100 seconds; a loss keeps
    // just the 6000 earned by shots, hits and kills.
    EXPECT_EQ(4000u + 2000u + 600u + 3000u, Score(figures, 60.0f, true));
    EXPECT_EQ(4000u + 2000u, Score(figures, -10.0f, false)) << "a loss: no speed bonus, no health";
    figures.seconds = 1000.0f;
    EXPECT_EQ(4000u + 2000u + 600u, Score(figures, 60.0f, true)) << "the speed bonus never goes below zero";

    BestTimes times;
    EXPECT_EQ("SCORE 120   NORMAL", SummaryLine(120, times, Difficulty::Normal, false));
    // For returns a reference that can be assigned. 83.9 seconds must show as 1:23, cut to whole
    // seconds and not rounded to 1:24.
    times.For(Difficulty::Hard) = 83.9f;
    EXPECT_EQ("SCORE 9000   NEW BEST TIME 1:23 (HARD)", SummaryLine(9000, times, Difficulty::Hard, true));
    EXPECT_EQ("SCORE 9000   BEST TIME 1:23 (HARD)", SummaryLine(9000, times, Difficulty::Hard, false));
}

TEST(Difficulty, NormalIsTheGamesOwnRules)
{
    struct Case
    {
        Difficulty difficulty;
        float speed, interval;
        // The first throw of each of the four demons, in the order of cast.enemies. On easy they
        // lie 0.6 apart, a quarter of the 2.4 interval, so the throws spread evenly; the other two
        // start all demons together.
        float timers[4];
    } cases[] = {
        {Difficulty::Normal, ProjectileSpeed, 2.0f, {2.0f, 2.0f, 2.0f, 2.0f}},
        {Difficulty::Easy, 650.0f, 2.4f, {2.4f, 3.0f, 3.6f, 4.2f}}, // throws spread out, fireballs slower
        {Difficulty::Hard, 1400.0f, 1.6f, {1.6f, 1.6f, 1.6f, 1.6f}},
    };
    for (const Case& c : cases)
    {
        Cast cast;
        for (int i = 0; i < 4; ++i)
            cast.enemies.push_back(std::make_unique<Enemy>());
        // Has to follow the filling of the cast, since it sets the interval and timer of the
        // enemies already there.
        ApplyDifficulty(cast, c.difficulty);
        EXPECT_FLOAT_EQ(c.speed, cast.fireballSpeed);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(c.interval, cast.enemies[static_cast<size_t>(i)]->thinkInterval);
            EXPECT_FLOAT_EQ(c.timers[i], cast.enemies[static_cast<size_t>(i)]->thinkTimer);
        }
    }
    // No ApplyDifficulty here: the default speed alone must match the normal rules.
    Cast fresh;
    EXPECT_FLOAT_EQ(ProjectileSpeed, fresh.fireballSpeed) << "a cast starts on the normal rules";
}
