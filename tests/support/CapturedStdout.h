#pragma once

// Standard output caught while a test runs library code: the library's console
// (device names, build statistics, allocations, placements) and anything else
// printed through std::cout or printf goes into a temporary file from
// construction until End or destruction, so the test can read it or keep it
// off the terminal. The capture ends on every path out of the scope, an
// exception included. One at a time.

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace TestSupport
{
    class CapturedStdout
    {
    public:
        CapturedStdout() : mFile(std::tmpfile())
        {
            Flush();
            mSaved = dup(fileno(stdout));
            dup2(fileno(mFile), fileno(stdout));
        }
        ~CapturedStdout()
        {
            Restore();
            std::fclose(mFile);
        }
        CapturedStdout(const CapturedStdout&) = delete;
        CapturedStdout& operator=(const CapturedStdout&) = delete;

        // Ends the capture (standard output goes where it went before) and
        // returns everything printed meanwhile.
        std::string End()
        {
            Restore();
            std::string text;
            std::rewind(mFile);
            char block[4096];
            for (size_t read; (read = std::fread(block, 1, sizeof(block), mFile)) > 0;)
                text.append(block, read);
            return text;
        }

    private:
        static void Flush()
        {
            std::cout.flush();
            std::fflush(stdout);
        }

        void Restore()
        {
            if (mSaved < 0)
                return;
            Flush();
            dup2(mSaved, fileno(stdout));
            close(mSaved);
            mSaved = -1;
        }

        std::FILE* mFile;
        int mSaved = -1;
    };
}
