#pragma once

#include <string>

#include <CL/opencl.hpp>

#include "Game/Startup/Settings.h"

namespace Game
{
    // Creates the library context on the chosen device. With `Auto`, a
    // machine without GPU devices falls back to the processor with one line
    // of explanation. Returns false with `error` naming the failing call and
    // its status otherwise.
    bool InitializeDevice(DeviceChoice choice, std::string& error);

    // Releases the library context; after the last use of every library object.
    void ReleaseDevice();

    // "<call> failed with status <code> (<status name>)".
    std::string DescribeFailure(const cl::Error& failure);
}
