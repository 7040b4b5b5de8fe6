// The viewer: a first-person shooter whose every frame is traced by Lumivex.

#include <iostream>

#include "Game/Game.h"
#ifndef _WIN32
#include "Game/Startup/Display.h"
#endif
#include "Game/Startup/Settings.h"
#include "Game/Startup/SettingsFile.h"

int main(int argc, char** argv)
{
    Game::Settings settings;
    std::string error;
    // The options menu's choices first; the command line wins over them.
    settings.settingsFile = Game::DefaultSettingsFilePath();
    if (!Game::ReadSettingsFile(settings.settingsFile, settings, error))
        std::cerr << "viewer: the settings file \"" << settings.settingsFile << "\" is damaged (" << error
                  << "); ignoring it" << std::endl;
    error.clear();
    if (!Game::ParseSettings(argc, argv, settings, error))
    {
        std::cerr << "viewer: " << error << "\n" << "Try 'viewer --help'." << std::endl;
        return 2;
    }
    if (settings.help)
    {
        std::cout << Game::Usage("viewer");
        return 0;
    }
#ifndef _WIN32
    // Before the game exists: its window opens the display at construction.
    Game::XDisplayConnection display;
    std::string problem;
    if (!display.Open(problem))
    {
        std::cerr << "viewer: " << problem << std::endl;
        return 1;
    }
#endif
    Game::Game game(settings);
    return game.Run();
}
