// The viewer's command line.

#include <gtest/gtest.h>

#include "Game/Startup/Settings.h"

using namespace Game;

namespace
{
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
                       "--profile"},
                      settings, error))
        << error;
    EXPECT_EQ("C:/Assets/", settings.assetRoot);
    EXPECT_EQ(DeviceChoice::Cpu, settings.device);
    EXPECT_EQ(120, settings.frames);
    EXPECT_EQ("out.png", settings.screenshot);
    EXPECT_TRUE(settings.profile);

    Settings defaults;
    ASSERT_TRUE(Parse({}, defaults, error));
    EXPECT_EQ(DeviceChoice::Auto, defaults.device);
    EXPECT_EQ(0, defaults.frames);
    EXPECT_FALSE(defaults.profile);
}

TEST(Settings, RefusedWithAReason)
{
    struct Case
    {
        std::vector<const char*> args;
        const char* mentions;
    } cases[] = {
        {{"--device", "fpga"}, "fpga"},      {{"--frames", "-3"}, "-3"},   {{"--frames", "12x"}, "12x"},
        {{"--frames", "0"}, "positive"},     {{"--frames"}, "needs a value"}, {{"--fullscreen"}, "--fullscreen"},
        {{"--screenshot", ""}, "file name"},
    };
    for (const Case& c : cases)
    {
        Settings settings;
        std::string error;
        EXPECT_FALSE(Parse(c.args, settings, error)) << c.args[0];
        EXPECT_NE(std::string::npos, error.find(c.mentions)) << error;
    }
}

TEST(Settings, UsageListsEveryOption)
{
    std::string usage = Usage("viewer");
    for (const char* option : {"--root", "--device", "--frames", "--screenshot", "--profile", "--help", "F12"})
        EXPECT_NE(std::string::npos, usage.find(option)) << option;
}
