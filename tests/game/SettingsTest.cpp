// The viewer's command line.

#include <gtest/gtest.h>

#include "Game/Startup/Settings.h"

using namespace Game;

namespace
{
    // Feeds argument lists to the command-line parser and checks the resulting fields, or the
    // message of a refusal. This helper puts a program name in front, as in a real argv, so the
    // tests list only the options; it works on its own copy of the list. Accepted lines are
    // compared field by field, and refused ones must return false with an error that contains a
    // given piece of text. The defaults are pinned too, both after parsing an empty line and on an
    // untouched Settings.
    bool Parse(std::vector<const char*> args, Settings& settings, std::string& error)
    {
        args.insert(args.begin(), "viewer");
        return ParseSettings(static_cast<int>(args.size()), args.data(), settings, error);
    }
}

TEST(Settings, Accepted)
{
    Settings settings;
    std::string error;
    ASSERT_TRUE(Parse({"--root", "C:/Assets/", "--device", "cpu", "--frames", "120", "--screenshot", "out.png",
                       "--profile", "--size", "1024x768", "--fullscreen", "--mouse-sensitivity", "0.5",
                       "--invert-look", "--report-aim", "--lighting", "off", "--point-lights", "2"},
                      settings, error))
        << error;
    EXPECT_EQ("C:/Assets/", settings.assetRoot);
    EXPECT_EQ(DeviceChoice::Cpu, settings.device);
    EXPECT_EQ(120, settings.frames);
    EXPECT_EQ("out.png", settings.screenshot);
    EXPECT_TRUE(settings.profile);
    EXPECT_EQ(1024u, settings.windowWidth);
    EXPECT_EQ(768u, settings.windowHeight);
    EXPECT_TRUE(settings.fullscreen);
    EXPECT_FLOAT_EQ(0.5f, settings.mouseSensitivity);
    EXPECT_TRUE(settings.invertLook);
    EXPECT_TRUE(settings.reportAim);
    EXPECT_FALSE(settings.lighting);
    EXPECT_EQ(2, settings.pointLights);

    Settings defaults;
    // With no options the parser gets just the program name, a count of 1, and must succeed with
    // the defaults in place.
    ASSERT_TRUE(Parse({}, defaults, error));
    EXPECT_EQ(DeviceChoice::Auto, defaults.device);
    EXPECT_EQ(0, defaults.frames);
    EXPECT_FALSE(defaults.profile);
    EXPECT_EQ(640u, defaults.windowWidth);
    EXPECT_EQ(480u, defaults.windowHeight);
    EXPECT_FALSE(defaults.fullscreen);
    EXPECT_FLOAT_EQ(1.0f, defaults.mouseSensitivity);
    EXPECT_FALSE(defaults.invertLook);
    EXPECT_FALSE(defaults.reportAim);
    EXPECT_TRUE(defaults.lighting);
    EXPECT_EQ(-1, defaults.pointLights) << "automatic";
}

TEST(Settings, RefusedWithAReason)
{
    struct Case
    {
        std::vector<const char*> args;
        // Text the error must contain: either the rejected argument itself, so the player sees
        // what was wrong, or the form or range that is accepted.
        const char* mentions;
    } cases[] = {
        {{"--device", "fpga"}, "fpga"},      {{"--frames", "-3"}, "-3"},   {{"--frames", "12x"}, "12x"},
        {{"--frames", "0"}, "positive"},     {{"--frames"}, "needs a value"}, {{"--full-screen"}, "--full-screen"},
        {{"--screenshot", ""}, "file name"},
        {{"--size", "640"}, "WIDTHxHEIGHT"}, {{"--size", "100x100"}, "100x100"}, {{"--size", "x480"}, "x480"},
        {{"--size", "640x-480"}, "640x-480"}, {{"--mouse-sensitivity", "fast"}, "fast"},
        {{"--mouse-sensitivity", "0"}, "0.05 to 20"}, {{"--mouse-sensitivity", "nan"}, "nan"},
        {{"--lighting", "dim"}, "on or off"}, {{"--point-lights", "16"}, "auto or a whole number"}, {{"--point-lights", "2x"}, "2x"},
    };
    // A number must be used up to its end, so 12x is not read as 12. A negative height such as
    // 640x-480 must not wrap into a huge unsigned one. The nan case matters because NaN compares
    // false with both limits, so a check for too small or too large alone would let it through.
    for (const Case& c : cases)
    {
        Settings settings;
        // Fresh for each case, so a message from an earlier refusal cannot satisfy the search.
        std::string error;
        EXPECT_FALSE(Parse(c.args, settings, error)) << c.args[0];
        EXPECT_NE(std::string::npos, error.find(c.mentions)) << error;
    }
}

TEST(Settings, UsageListsEveryOption)
{
    std::string usage = Usage("viewer");
    // The search is for plain substrings, so the list can also hold keys (F11, F12), the pause
    // hint, and the form of a value, as in --lighting on|off.
    for (const char* option : {"--root", "--device", "--frames", "--screenshot", "--profile", "--help", "F12", "--size",
                               "--fullscreen", "F11", "--mouse-sensitivity", "--invert-look", "P pauses",
                               "--report-aim", "--lighting on|off", "--point-lights"})
        EXPECT_NE(std::string::npos, usage.find(option)) << option;
}

TEST(Settings, NewOptionsAcceptedAndRefused)
{
    Settings settings;
    std::string error;
    // Zero is a valid effects volume, the lower end of 0 to 100, and must not be taken for a
    // missing value.
    ASSERT_TRUE(Parse({"--music-volume", "60", "--effects-volume", "0", "--render-scale", "0.5", "--lighting", "off",
                       "--difficulty", "hard"},
                      settings, error))
        << error;
    EXPECT_EQ(60, settings.musicVolume);
    EXPECT_EQ(0, settings.effectsVolume);
    EXPECT_FLOAT_EQ(0.5f, settings.renderScale);
    EXPECT_FALSE(settings.lighting);
    EXPECT_EQ(Difficulty::Hard, settings.difficulty);
    // Parses into the same object, so auto has to replace the 0.5 set by the call before.
    ASSERT_TRUE(Parse({"--render-scale", "auto"}, settings, error));
    EXPECT_EQ(AutoRenderScale, settings.renderScale);

    // Not parsed at all: these are the values the struct itself starts with.
    Settings defaults;
    EXPECT_EQ(30, defaults.musicVolume);
    EXPECT_EQ(100, defaults.effectsVolume);
    EXPECT_FLOAT_EQ(1.0f, defaults.renderScale) << "one traced pixel per window pixel unless asked";
    EXPECT_TRUE(defaults.lighting);
    EXPECT_EQ(Difficulty::Normal, defaults.difficulty);

    struct Case
    {
        std::vector<const char*> args;
        const char* mentions;
    } cases[] = {
        {{"--music-volume", "101"}, "0 to 100"}, {{"--effects-volume", "-1"}, "-1"},
        {{"--render-scale", "0.1"}, "0.25 to 1"}, {{"--render-scale", "2"}, "auto"},
        {{"--lighting", "yes"}, "on or off"},    {{"--difficulty", "insane"}, "easy, normal or hard"},
    };
    // The numbers lie just outside their ranges, such as 101 for a volume of 0 to 100, or well
    // outside, such as a scale of 2; the words are ones the option does not know.
    for (const Case& c : cases)
    {
        Settings refused;
        EXPECT_FALSE(Parse(c.args, refused, error)) << c.args[0];
        EXPECT_NE(std::string::npos, error.find(c.mentions)) << error;
    }
}
