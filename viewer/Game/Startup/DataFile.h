#pragma once

#include <string>

namespace Game
{
    // True when path names a regular file (links followed). Otherwise prints
    // one line, 'viewer: <kind> "<path>" is missing; <consequence>' or '... is
    // not a regular file; ...', and returns false. The decoders behind SFML
    // must only see files: on a directory the FLAC reader spins forever and
    // the shader reader asks for a buffer of the size of a failed seek.
    bool UsableDataFile(const std::string& path, const char* kind, const char* consequence);
}
