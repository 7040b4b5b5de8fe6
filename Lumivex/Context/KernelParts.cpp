/*
 * Expands quoted #include lines in kernel text by recursion, appending to one output string.
 * InlineKernelParts writes the first line marker and starts at depth 0; each include line asks the
 * caller's reader for its part, which is expanded in turn. Parts already inlined are not
 * remembered, so one included twice appears twice, and the depth limit is what ends a cycle.
 */
#include "Lumivex/Context/KernelParts.h"

#include <regex>
#include <sstream>

namespace LumivexCore
{
    namespace
    {
        // The directory part of a '/'-separated path, with its slash ("Lumivex/").
        std::string DirectoryOf(const std::string& path)
        {
            const size_t slash = path.rfind('/');
            return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        }

        std::string LineMarker(int line, const std::string& path)
        {
            return "#line " + std::to_string(line) + " \"" + path + "\"\n";
        }

        void Inline(const std::string& text, const std::string& path, const KernelPartReader& readPart, int depth,
                    std::string& out)
        {
            // The whole line must match, so an include in angle brackets or with a trailing
            // comment is copied as it stands.
            static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)"\s*$)re");
            std::istringstream lines(text);
            std::string line;
            int number = 0;
            while (std::getline(lines, line))
            {
                ++number;
                std::smatch match;
                if (!std::regex_match(line, match, include))
                {
                    out += line;
                    out += '\n';
                    continue;
                }
                // Inside "Lumivex/Kernels/Ray.cl", an include of "Packets.cl" becomes
                // "Lumivex/Kernels/Packets.cl".
                const std::string partPath = DirectoryOf(path) + match[1].str();
                std::string part;
                // The entry is depth 0, so 16 nested levels are inlined and the 17th gives the
                // #error, without being read.
                if (depth >= kDeepestKernelPart)
                    out += "#error \"kernel parts nest deeper than " + std::to_string(kDeepestKernelPart) +
                           " levels at " + partPath + "\"\n";
                else if (!readPart(partPath, part))
                    out += line + '\n';
                else
                {
                    out += LineMarker(1, partPath);
                    Inline(part, partPath, readPart, depth + 1, out);
                    out += LineMarker(number + 1, path);
                }
            }
        }
    }

    std::string InlineKernelParts(const std::string& text, const std::string& path, const KernelPartReader& readPart)
    {
        std::string out = LineMarker(1, path);
        Inline(text, path, readPart, 0, out);
        return out;
    }
}
