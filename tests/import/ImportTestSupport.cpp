/*
 * Splits a captured log back into tags and messages, gives a test its own temporary directory, and
 * writes or reads small files whose bytes the test chooses. Messages filters what Lines parses,
 * and Lines works on a copy of the whole buffer each time, so reading the log does not consume it.
 * Malformed log lines and failed writes throw std::runtime_error, which ends the test at the
 * cause; ReadPrefix instead returns whatever it could read.
 */
#include "ImportTestSupport.h"

#include <fstream>
#include <random>
#include <stdexcept>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace ImportTest
{
    std::vector<LogLine> CapturedLog::Lines() const
    {
        // A line is: tag, two spaces, "dd-mm-YYYY hh:mm:ss", one space, message.
        constexpr std::size_t kTimeLength = 19;
        std::vector<LogLine> lines;
        std::istringstream text(output.str());
        for (std::string line; std::getline(text, line);)
        {
            // The first double space ends the tag, so a tag must not contain one, though a message
            // may. With a one-letter tag the message starts at 1 + 2 + 19 + 1 = 23, and a line of
            // just 23 characters has an empty message.
            const std::size_t gap = line.find("  ");
            if (gap == std::string::npos || line.size() < gap + 2 + kTimeLength + 1)
                throw std::runtime_error("malformed log line: " + line);
            lines.emplace_back(line.substr(0, gap), line.substr(gap + 2 + kTimeLength + 1));
        }
        return lines;
    }

    std::vector<std::string> CapturedLog::Messages(const std::string& tag) const
    {
        std::vector<std::string> messages;
        for (const LogLine& line : Lines())
            if (line.first == tag)
                messages.push_back(line.second);
        return messages;
    }

    ScratchDirectory::ScratchDirectory()
    {
        std::random_device random;
        // The random suffix keeps test processes that run at the same time apart.
        root = std::filesystem::temp_directory_path() / ("import-tests-" + std::to_string(random()));
        std::filesystem::create_directories(root);
    }

    ScratchDirectory::~ScratchDirectory()
    {
        // The error_code overload reports failure without throwing a filesystem error, which must
        // not leave a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    void WritePng(const std::string& path, int width, int height, int channels, const std::vector<std::uint8_t>& pixels)
    {
        if (!stbi_write_png(path.c_str(), width, height, channels, pixels.data(), width * channels))
            throw std::runtime_error("cannot write " + path);
    }

    void WriteTga(const std::string& path, int width, int height, int channels, const std::vector<std::uint8_t>& pixels,
                  bool topLeftOrigin)
    {
        const std::uint8_t imageType = channels == 1 ? 3 : 2; // uncompressed grey / true colour
        const std::uint8_t alphaBits = channels == 4 ? 8 : 0;
        // Bit 0x20 marks rows stored from the top and the low bits count the alpha bits: four
        // channels from the top give 0x28.
        const std::uint8_t descriptor = static_cast<std::uint8_t>(alphaBits | (topLeftOrigin ? 0x20 : 0));
        // Sizes are stored low byte first: a width of 300 becomes 44, 1.
        const std::uint8_t header[18] = {0, 0, imageType, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                         static_cast<std::uint8_t>(width & 0xFF), static_cast<std::uint8_t>(width >> 8),
                                         static_cast<std::uint8_t>(height & 0xFF), static_cast<std::uint8_t>(height >> 8),
                                         static_cast<std::uint8_t>(channels * 8), descriptor};
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(header), sizeof(header));
        file.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
        if (!file)
            throw std::runtime_error("cannot write " + path);
    }

    void WriteBytes(const std::string& path, const std::string& bytes)
    {
        std::ofstream file(path, std::ios::binary);
        file << bytes;
        if (!file)
            throw std::runtime_error("cannot write " + path);
    }

    std::string ReadPrefix(const std::string& path, std::size_t count)
    {
        std::ifstream file(path, std::ios::binary);
        std::string bytes(count, '\0');
        file.read(bytes.data(), static_cast<std::streamsize>(count));
        // A file shorter than count gives only the bytes it has, and one that cannot be opened
        // gives an empty string.
        bytes.resize(static_cast<std::size_t>(file.gcount()));
        return bytes;
    }
}
