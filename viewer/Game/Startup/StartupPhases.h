#pragma once

// The start-up phases in order: the console names what the program does (a
// developer reads how long each took), the loading screen tells the player
// in the game's own words.

#include <string>

namespace Game
{
    struct StartupPhaseName
    {
        const char* console;
        const char* screen;
    };

    constexpr StartupPhaseName StartupPhases[] = {
        {"Loading models", "Summoning the demons"},
        {"Building the world", "Raising the arena"},
        {"Creating the device and programs", "Waking the tracer"},
        {"Creating render nodes and textures", "Painting the walls"},
        {"Building the aggregate", "Opening the gates"},
    };
    constexpr int StartupPhaseCount = sizeof(StartupPhases) / sizeof(StartupPhases[0]);

    // The loading screen's line for phase `index` (from 0): "Raising the arena... (2/5)".
    inline std::string LoadingLine(int index)
    {
        return std::string(StartupPhases[index].screen) + "... (" + std::to_string(index + 1) + "/" +
               std::to_string(StartupPhaseCount) + ")";
    }
}
