// The settings file the options menu keeps: written, read back, damaged.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Game/Startup/SettingsFile.h"

using namespace Game;

// Takes settings through a file and back, and checks which texts and paths the settings code
// accepts. The round trip uses a real file under the test's temporary directory, while damaged
// inputs go straight to the text parser as strings. A true return means success; after a refusal
// the tests search the error string for the line or the reason. The path test changes the process
// environment and puts XDG_CONFIG_HOME back at its end.
TEST(SettingsFile, WhatIsWrittenReadsBack)
{
    Settings chosen;
    // The volumes, window size, switches and difficulty differ from their defaults, such as 70
    // against 30 for music, so a value lost on the way shows up as a mismatch.
    chosen.mouseSensitivity = 1.3f;
    chosen.invertLook = true;
    chosen.musicVolume = 70;
    chosen.effectsVolume = 55;
    chosen.windowWidth = 1280;
    chosen.windowHeight = 720;
    chosen.renderScale = AutoRenderScale;
    chosen.lighting = false;
    chosen.difficulty = Difficulty::Easy;
    chosen.frames = 99; // not an option the menu keeps

    const std::string folder = testing::TempDir() + "settings-file-test";
    // Clears what a run stopped by an ASSERT left behind, and leaves no viewer folder, so the
    // write must create the directories itself.
    std::filesystem::remove_all(folder);
    const std::string path = folder + "/viewer/settings.conf";
    std::string error;
    ASSERT_TRUE(WriteSettingsFile(path, chosen, error)) << error;

    Settings read;
    ASSERT_TRUE(ReadSettingsFile(path, read, error)) << error;
    EXPECT_FLOAT_EQ(1.3f, read.mouseSensitivity);
    EXPECT_TRUE(read.invertLook);
    EXPECT_EQ(70, read.musicVolume);
    EXPECT_EQ(55, read.effectsVolume);
    EXPECT_EQ(1280u, read.windowWidth);
    EXPECT_EQ(720u, read.windowHeight);
    EXPECT_EQ(AutoRenderScale, read.renderScale);
    EXPECT_FALSE(read.lighting);
    EXPECT_EQ(Difficulty::Easy, read.difficulty);
    EXPECT_EQ(0, read.frames);
    std::filesystem::remove_all(folder);
}

TEST(SettingsFile, AMissingFileChangesNothing)
{
    Settings settings;
    std::string error;
    // Neither the folder nor the file exists, and that counts as success with the defaults kept.
    EXPECT_TRUE(ReadSettingsFile(testing::TempDir() + "no-such-folder/settings.conf", settings, error));
    EXPECT_TRUE(error.empty());
    EXPECT_FLOAT_EQ(1.0f, settings.mouseSensitivity);
}

// A damaged file is ignored as a whole, with the line named: half a file
// would leave the player with settings nobody chose.
TEST(SettingsFile, ADamagedFileIsNamedAndIgnored)
{
    struct Case
    {
        const char* text;
        const char* mentions;
    } cases[] = {
        {"music-volume = 80\nmouse-sensitivity\n", "line 2"},
        {"music-volume = 80\nspeed = 3\n", "unknown setting \"speed\""},
        {"music-volume = 80\nframes = 3\n", "unknown setting \"frames\""}, // only what the menu keeps
        {"music-volume = loud\n", "music-volume needs a whole number"},
        {"invert-look = yes\n", "invert-look needs on or off"},
        {"size = 10x10\n", "line 1"},
        {"\x7f\x45\x4c\x46\x02\x01", "line 1"},
    };
    for (const Case& c : cases)
    {
        Settings settings;
        std::string error;
        EXPECT_FALSE(ParseSettingsText(c.text, settings, error)) << c.text;
        EXPECT_NE(std::string::npos, error.find(c.mentions)) << error;
        // 30 is the default: where a valid first line asks for 80, that value must not survive the
        // bad second line.
        EXPECT_EQ(30, settings.musicVolume) << "nothing of a damaged file is taken: " << c.text;
    }
    Settings settings;
    std::string error;
    // One text covers a comment line, a blank line, indentation, no spaces around the equals sign,
    // a trailing comment and a carriage return.
    EXPECT_TRUE(ParseSettingsText("# comment\n\n  music-volume=80 # loud\r\n", settings, error)) << error;
    EXPECT_EQ(80, settings.musicVolume);
}

TEST(SettingsFile, PathFollowsXdgConfigHome)
{
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate the pointer getenv returned; afterwards that pointer is
    // only tested for null.
    const std::string keepConfig = savedConfig ? savedConfig : "";
    setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ("/tmp/cfg/viewer/settings.conf", DefaultSettingsFilePath());
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/home/player", 1);
    EXPECT_EQ(std::string(std::getenv("HOME")) + "/.config/viewer/settings.conf", DefaultSettingsFilePath());
    // If the variable was not set at the start, the unsetenv above already leaves it that way.
    if (savedConfig)
        setenv("XDG_CONFIG_HOME", keepConfig.c_str(), 1);
}
