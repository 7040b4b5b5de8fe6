#pragma once

// The loaders under test read files by path: each input is written to one
// scratch file per process (and extension), overwritten by the next input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace Fuzz
{
    inline std::string ScratchPath(const std::string& extension)
    {
        return "/tmp/lumivex-fuzz-" + std::to_string(getpid()) + extension;
    }

    inline std::string WriteScratch(const std::string& extension, const uint8_t* data, size_t size)
    {
        const std::string path = ScratchPath(extension);
        if (FILE* file = std::fopen(path.c_str(), "wb"))
        {
            if (size > 0)
                std::fwrite(data, 1, size, file);
            std::fclose(file);
        }
        return path;
    }
}
