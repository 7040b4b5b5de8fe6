#pragma once

// Keeps the library's progress lines (builds, allocations) out of the
// benchmark's tables while it lives.

#include <unistd.h>

#include <cstdio>

namespace LumivexBench
{
    class QuietStdout
    {
    public:
        QuietStdout() : mSaved(dup(1))
        {
            std::fflush(stdout);
            std::freopen("/dev/null", "w", stdout);
        }
        ~QuietStdout()
        {
            std::fflush(stdout);
            dup2(mSaved, 1);
            close(mSaved);
        }
        QuietStdout(const QuietStdout&) = delete;
        QuietStdout& operator=(const QuietStdout&) = delete;

    private:
        int mSaved;
    };
}
