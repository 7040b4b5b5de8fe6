#pragma once

// What the loaders' log lines share: the tags they are written under and the
// way numbers appear in them.

#include <cstdio>
#include <string>

namespace Loaders
{
    constexpr const char* kModelLogTag = "LoaderAssimp";   // model import
    constexpr const char* kTextureLogTag = "LoaderDevIL";  // texture import
    // The one message about a loader built without its resource managers keeps
    // the tag that existing logs and log readers know.
    constexpr const char* kManagersLogTag = "LoaderAssimg";

    // Numbers in log lines are printed with "%f" (six decimals).
    inline std::string FormatLogFloat(float value)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "%f", value);
        return text;
    }
}
