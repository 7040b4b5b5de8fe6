#pragma once

// A test that needs something of the machine (an X display with GLX, GLSL)
// skips without it on a developer's machine. CI is set up to provide it, so
// under CI=true the same absence fails the test instead of hiding it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace TestSupport
{
    inline bool RunningInCI()
    {
        const char* ci = std::getenv("CI");
        return ci != nullptr && std::strcmp(ci, "true") == 0;
    }
}

#define SKIP_OUTSIDE_CI(reason)                                                                   \
    do                                                                                            \
    {                                                                                             \
        if (TestSupport::RunningInCI())                                                           \
            FAIL() << reason << " (CI=true: the CI machine must provide it)";                     \
        GTEST_SKIP() << reason;                                                                   \
    } while (0)
