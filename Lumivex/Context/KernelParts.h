#pragma once

// Kernel sources are split into parts by topic: an entry file the host names
// ("Lumivex/Renderer.cl") includes its parts with lines of the form
//   #include "Kernels/Packets.cl"
// Programs are built from one string, so the library inlines the parts
// itself, from the same place the entry came from (a part of the working
// directory's Renderer.cl is the working directory's), between #line markers:
// a compiler message names the part and its own line.

#include <functional>
#include <string>

namespace LumivexCore
{
    // Reads the part at a path relative to the working directory
    // ("Lumivex/Kernels/Packets.cl") into text; false when there is none.
    using KernelPartReader = std::function<bool(const std::string& path, std::string& text)>;

    // text, the source at path, with every include line replaced by its part
    // (looked up relative to the including file's directory; parts may include
    // parts). A part that cannot be read leaves its include line, so that the
    // build fails naming it; nesting deeper than kDeepestKernelPart becomes an
    // #error naming the include.
    constexpr int kDeepestKernelPart = 16;
    std::string InlineKernelParts(const std::string& text, const std::string& path, const KernelPartReader& readPart);
}
