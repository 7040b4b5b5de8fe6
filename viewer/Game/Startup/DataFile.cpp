/*
 * Checks a path before a decoder opens it and reports an unusable one on the error stream.
 */
#include "Game/Startup/DataFile.h"

#include <filesystem>
#include <iostream>
#include <system_error>

namespace Game
{
    bool UsableDataFile(const std::string& path, const char* kind, const char* consequence)
    {
        // With an error_code the query does not throw on a file system error, so a bad path still
        // reaches the message.
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(path, error);
        if (std::filesystem::is_regular_file(status))
            return true;
        const char* problem = std::filesystem::exists(status) ? "is not a regular file" : "is missing";
        std::cerr << "viewer: " << kind << " \"" << path << "\" " << problem << "; " << consequence << std::endl;
        return false;
    }
}
