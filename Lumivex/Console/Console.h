#pragma once

// The library's own lines on standard output (device names, build statistics,
// allocations, placements): printed unless the environment variable
// LUMIVEX_QUIET is set to anything but "" or "0", read at every line so that
// a program may change it while it runs. Errors reach callers as exceptions
// either way.

#include <ostream>
#include <string>

namespace LumivexCore
{
    bool ConsoleQuiet();

    // printf to standard output unless quiet.
    void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // std::cout, or a stream that drops everything while quiet.
    std::ostream& ConsoleStream();

    // Where a file the library writes of its own accord (the program binary
    // dump) goes: into LUMIVEX_DUMP_DIR when that is set, else the working
    // directory.
    std::string DumpPath(const std::string& fileName);
}
