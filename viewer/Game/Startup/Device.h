#pragma once

#include <string>

#include "Game/Startup/Settings.h"

namespace Game
{
    // Creates the library context on the chosen device. With `Auto`, a
    // machine without GPU devices falls back to the processor with one line
    // of explanation. Returns false with `error` naming the failing call and
    // its status otherwise.
    bool InitializeDevice(DeviceChoice choice, std::string& error);
}
