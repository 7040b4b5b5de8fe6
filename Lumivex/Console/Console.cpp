/*
 * Routes the library's output through one quiet test: ConsolePrintf returns early and
 * ConsoleStream hands out a stream that discards its input. DumpPath is independent of that test
 * and only builds a path.
 */
#include "Lumivex/Console/Console.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace LumivexCore
{
    namespace
    {
        // Swallows whatever is written to it.
        class NullBuffer : public std::streambuf
        {
        protected:
            // Any value other than eof signals success; returning eof would set the stream's error
            // state.
            int overflow(int c) override { return traits_type::not_eof(c); }
            std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
        };
    }

    bool ConsoleQuiet()
    {
        const char* value = std::getenv("LUMIVEX_QUIET");
        return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
    }

    void ConsolePrintf(const char* format, ...)
    {
        if (ConsoleQuiet())
            return;
        va_list arguments;
        va_start(arguments, format);
        std::vprintf(format, arguments);
        va_end(arguments);
    }

    std::ostream& ConsoleStream()
    {
        // Both are static because callers keep a reference, and the buffer comes first so that it
        // outlives the stream using it.
        static NullBuffer nothing;
        static std::ostream silent(&nothing);
        return ConsoleQuiet() ? silent : std::cout;
    }

    std::string DumpPath(const std::string& fileName)
    {
        const char* directory = std::getenv("LUMIVEX_DUMP_DIR");
        if (directory == nullptr || *directory == '\0')
            return fileName;
        std::string path = directory;
        // Both "out" and "out/" lead to "out/name".
        if (path.back() != '/')
            path += '/';
        return path + fileName;
    }
}
