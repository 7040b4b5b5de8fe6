#pragma once

// Helpers for the line-oriented text forms of components, shapes and cameras.

#include <sstream>
#include <string>
#include <vector>

namespace Engine
{
    // Splits at line feeds; a final line feed does not open another line.
    std::vector<std::string> SplitLines(const std::string& text);

    // Line `index`, or an empty string when the text is shorter.
    std::string LineAt(const std::vector<std::string>& lines, size_t index);

    // Lines `first` and `first + 1` joined by a line feed, as the nested
    // text forms of shapes and cameras expect.
    std::string JoinTwoLines(const std::vector<std::string>& lines, size_t first);
}
