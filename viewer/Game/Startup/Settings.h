#pragma once

// The viewer's command line. Everything else is fixed by the game.

#include <cstdint>
#include <string>

#include "Game/Actors/Difficulty.h"

namespace Game
{
    enum class DeviceChoice { Auto, Gpu, Cpu };

    const char* DifficultyName(Difficulty difficulty); // "easy", "normal", "hard"

    // A render scale of 0: the trace's size follows the frame rate.
    constexpr float AutoRenderScale = 0.0f;

    struct Settings
    {
        // Directory prefix that texture paths stored in the model files carry;
        // it is dropped so textures load from beside the models.
        std::string assetRoot;
        DeviceChoice device = DeviceChoice::Auto;
        int64_t frames = 0;        // quit after this many frames; 0: play until closed
        std::string screenshot;    // save the last presented frame here at exit
        bool profile = false;      // print where frame time goes
        bool reportAim = false;    // print what a shot would hurt whenever that changes (scripted play)
        float mouseSensitivity = 1.0f; // times the game's 0.004 radians per pixel
        bool invertLook = false;       // mouse forward looks down
        bool fullscreen = false;       // start full screen (F11 toggles)
        unsigned windowWidth = 640;    // window size at start, and so the trace's
        unsigned windowHeight = 480;
        int musicVolume = 30;          // 0..100
        int effectsVolume = 100;       // 0..100, of each effect's own volume
        float renderScale = 1.0f;      // the trace's side over the window's (0.25..1), or AutoRenderScale
        bool lighting = true;          // ray-traced lights, shadows and glow; off: the plain shading
        int pointLights = -1;          // the light budget: point lights with shadows per frame; -1: automatic
        Difficulty difficulty = Difficulty::Normal;
        std::string settingsFile;      // where the options menu keeps its choices ("": nowhere)
        bool help = false;
    };

    // Parses argv. Returns false with `error` set for an unknown option or a
    // missing or malformed value.
    bool ParseSettings(int argc, const char* const* argv, Settings& settings, std::string& error);

    // One option and its value as the command line gives it (`option` with
    // its dashes; `value` ignored by options that take none).
    bool ApplyOption(const std::string& option, const std::string& value, Settings& settings, std::string& error);

    // The --help text.
    std::string Usage(const char* program);
}
