#pragma once

// The player's choices from the options menu, kept between runs in a small
// text file of "name = value" lines (the command line's option names without
// their dashes; '#' starts a comment). The file is read before the command
// line, which wins over it.

#include <string>

#include "Game/Startup/Settings.h"

namespace Game
{
    // $XDG_CONFIG_HOME/viewer/settings.conf, else $HOME/.config/viewer/settings.conf;
    // "" when neither variable is set.
    std::string DefaultSettingsFilePath();

    // Applies the settings of `text`. On a damaged text (a line without "=",
    // an unknown name, a bad value) returns false with `error` naming the
    // line, and leaves `settings` unchanged: the whole file is ignored.
    bool ParseSettingsText(const std::string& text, Settings& settings, std::string& error);

    // The persistent settings as the file holds them.
    std::string FormatSettingsText(const Settings& settings);

    // The persistent settings on one line, for the console:
    // "mouse-sensitivity = 1, invert-look = off, ..." and the file's path.
    std::string SettingsLine(const Settings& settings);

    // Reads `path` into `settings`. A missing file is no error (nothing
    // changes); a damaged or unreadable one returns false with `error` set
    // and changes nothing.
    bool ReadSettingsFile(const std::string& path, Settings& settings, std::string& error);

    // Writes the persistent settings to `path`, creating its directory.
    bool WriteSettingsFile(const std::string& path, const Settings& settings, std::string& error);
}
