#pragma once

// Shared fixture of the tracer tests: one CPU context per test process (the
// library supports one Initialize/Release cycle per process), created before
// the first test. Its device lines are captured, not shown.

#include "Lumivex/Context/Context.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace LumivexTest
{
    LumivexCore::Context& TheContext();

    // Runs the rest of a test in a fresh temporary working directory and goes
    // back at the end. With runtime = true the directory links the kernel
    // sources, so it is a run-time directory of its own.
    class ScopedWorkingDirectory
    {
    public:
        explicit ScopedWorkingDirectory(bool runtime);
        ~ScopedWorkingDirectory();
        const std::filesystem::path& Path() const { return mPath; }

    private:
        std::filesystem::path mPrevious;
        std::filesystem::path mPath;
    };
}
