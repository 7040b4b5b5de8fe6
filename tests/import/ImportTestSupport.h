#pragma once

// Shared by the import tests: a log that keeps its lines for inspection, a
// scratch directory, and writers for small test images.

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Log/Log.h"

namespace ImportTest
{
    // Directory of the FBX files and images written by tools/fixtures/make_import_fixtures.py.
    inline std::string FixturePath(const std::string& name) { return std::string(IMPORT_FIXTURES_DIR) + "/" + name; }

    using LogLine = std::pair<std::string, std::string>; // tag, message

    // A log with one in-memory output.
    class CapturedLog
    {
    public:
        CapturedLog() { log.AddOutput(7, &output); }

        // Every line written so far, split into tag and message (the time stamp is dropped).
        std::vector<LogLine> Lines() const;
        // Only the messages written under `tag`.
        std::vector<std::string> Messages(const std::string& tag) const;

        Engine::Log log;

    private:
        std::ostringstream output;
    };

    // A fresh directory under the system's temporary directory, removed with its contents.
    class ScratchDirectory
    {
    public:
        ScratchDirectory();
        ~ScratchDirectory();
        ScratchDirectory(const ScratchDirectory&) = delete;
        ScratchDirectory& operator=(const ScratchDirectory&) = delete;

        std::string Path(const std::string& name) const { return (root / name).string(); }

    private:
        std::filesystem::path root;
    };

    // PNG with 1 to 4 channels of 8 bits; `pixels` row by row from the top.
    void WritePng(const std::string& path, int width, int height, int channels, const std::vector<std::uint8_t>& pixels);

    // Uncompressed Targa with 1, 3 or 4 channels (grey, or B, G, R(, A) as given).
    // `pixels` are written in file order: with `topLeftOrigin` false (the usual
    // case) the first row in the file is the bottom row of the image.
    void WriteTga(const std::string& path, int width, int height, int channels, const std::vector<std::uint8_t>& pixels,
                  bool topLeftOrigin = false);

    // Writes `bytes` as they are.
    void WriteBytes(const std::string& path, const std::string& bytes);
    // The first `count` bytes of the file at `path`.
    std::string ReadPrefix(const std::string& path, std::size_t count);
}
