/*
 * Writes configuration text to uniquely named files for builders that read their settings by path,
 * and formats such text for a BVH.
 */
#pragma once

// Temporary configuration files for the builder tests.

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace AccelTest
{
    // A file that removes itself when the test is done with it.
    class TempFile
    {
    public:
        explicit TempFile(const std::string& text)
        {
            // mkstemp fills in the X's in place, so this must be a writable array. It also creates
            // the file, which keeps tests running side by side off the same name.
            char path[] = "/tmp/lumivex_accel_XXXXXX";
            int fd = mkstemp(path);
            if (fd >= 0)
                close(fd);
            mPath = path;
            // The temporary stream closes at the end of the statement, so the text is written out
            // before a builder opens the path.
            std::ofstream(mPath) << text;
        }
        ~TempFile() { std::remove(mPath.c_str()); }
        // A copy would remove the same file a second time, possibly while the other owner still
        // needs it.
        TempFile(const TempFile&) = delete;
        TempFile& operator=(const TempFile&) = delete;

        const std::string& Path() const { return mPath; }

    private:
        std::string mPath;
    };

    inline std::string BVHConfigText(const std::string& mode, int maxPrimsInNode, int bucketCount = 12)
    {
        return "BVH\n{\nMaxPrimsInNode = " + std::to_string(maxPrimsInNode) + "\nSplitMode = \"" + mode +
               "\"\nSAH\n{\nBucketCount = " + std::to_string(bucketCount) + "\n}\n}\n";
    }
}
