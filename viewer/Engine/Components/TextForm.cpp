/*
 * Cuts text forms into lines and tolerates short input by supplying empty lines.
 */
#include "Engine/Components/TextForm.h"

namespace Engine
{
    std::vector<std::string> SplitLines(const std::string& text)
    {
        std::vector<std::string> lines;
        std::istringstream in(text);
        std::string line;
        // Empty lines in the middle are kept, so indices stay fixed: "a\n\nb\n" gives "a", "" and
        // "b".
        while (std::getline(in, line))
            lines.push_back(line);
        return lines;
    }

    std::string LineAt(const std::vector<std::string>& lines, size_t index)
    {
        return index < lines.size() ? lines[index] : std::string();
    }

    std::string JoinTwoLines(const std::vector<std::string>& lines, size_t first)
    {
        // The result has no final line feed.
        return LineAt(lines, first) + "\n" + LineAt(lines, first + 1);
    }
}
