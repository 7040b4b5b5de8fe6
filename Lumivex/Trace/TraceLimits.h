#pragma once

// Sizes fixed in the trace kernels (Lumivex/Renderer.cl) that the host must
// respect when it hands them a hierarchy. Kernel build options are fixed, so
// the kernels carry the same numbers as #defines (KernelConstantsTest checks
// that the two agree).

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace LumivexCore
{
    // Entries of the per-work-item traversal stack of "TraceBVH" and
    // "TraceSpatial" (TRAVERSAL_STACK_SIZE). A traversal pushes at most one
    // entry per interior node on its path, so deeper trees are refused.
    constexpr unsigned kTraversalStackSize = 64;

    // Entries of the stack of the wide-node walk of "TraceBVH"
    // (WIDE_STACK_SIZE): a wide node pushes up to three children and lies at
    // least one binary level below its wide parent, so a tree the check below
    // accepts never needs more.
    constexpr unsigned kWideTraversalStackSize = 3 * kTraversalStackSize;

    // Pixels traced by one work-item of "TraceBVH", "TraceSpatial" and
    // "TraceMultiLevel" (TILE_WIDTH x TILE_HEIGHT): the 2-D launches have one
    // work-item per tile, rounded up at ragged image edges. "TraceNaive" traces
    // kTraceTileWidth * kTraceTileHeight consecutive pixels per work-item.
    constexpr unsigned kTraceTileWidth = 4;
    constexpr unsigned kTraceTileHeight = 4;

    // Tiles covering `pixels` pixels of `tile` pixels each.
    constexpr size_t TilesCovering(size_t pixels, size_t tile) { return (pixels + tile - 1) / tile; }

    // Throws std::length_error (a limit of the trace kernels, as the public
    // header promises), naming the tree and what to change, when a tree of the
    // given depth cannot be followed by the trace kernels.
    inline void RequireTraversableDepth(uint32_t depth, const std::string& tree, const std::string& advice)
    {
        if (depth > kTraversalStackSize)
            throw std::length_error(tree + " is " + std::to_string(depth) + " levels deep, more than the " +
                                     std::to_string(kTraversalStackSize) + " the trace kernels can follow; " +
                                     advice);
    }
}
