#pragma once

// A copy of the atlas's written texels for the two-level trace, laid out so
// that texels near each other on a surface are near each other in memory.
// The atlas image itself stays what textures are loaded into; the trace reads
// this copy with plain loads instead of the device's generic image reads, and
// where the image's rows are 32 KB apart (an 8192-wide atlas), neighbouring
// rows of a texture here share a cache line and a page:
//
//   4 x 4 texels form a block (64 bytes, one cache line), 8 x 8 blocks a
//   super-tile of 32 x 32 texels (4 KB, one page), blocks in a super-tile and
//   super-tiles in the copy in rows.
//
// The copy covers [0, width) x [0, height): the smallest area from the atlas
// origin that holds every written region (placements grow from the origin).
// Texels outside it are the atlas's untouched white. Kept on the host; the
// texture manager uploads it after the rectangle table (TexelTilesHeader).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace LumivexCore
{
    // Device record before the texels, right after the rectangle table.
    struct TexelTilesHeader
    {
        int32_t width;          // texels covered along x
        int32_t height;         // texels covered along y
        int32_t superTilesWide; // super-tiles per row of super-tiles
        int32_t unused;
    };
    static_assert(sizeof(TexelTilesHeader) == 16, "TexelTilesHeader is one int4 on the device");
    static_assert(offsetof(TexelTilesHeader, superTilesWide) == 8, "TexelTilesHeader is mirrored in Lumivex/Kernels/Records.cl");

    class AtlasTiles
    {
    public:
        static constexpr int kSuperTileSide = 32;

        // Copies tightly packed RGBA8 rows into x0 <= x < x1, y0 <= y < y1,
        // first growing the covered area to reach them.
        void Write(int x0, int y0, int x1, int y1, const unsigned char* pixels);

        TexelTilesHeader Header() const { return {mWidth, mHeight, mSuperTilesWide, 0}; }
        // RGBA8 texels as one uint32 each, in tile order.
        const std::vector<uint32_t>& Texels() const { return mTexels; }

        // Place of texel (x, y) in Texels(); inside the covered area only.
        size_t IndexOf(int x, int y) const { return IndexOf(x, y, mSuperTilesWide); }

    private:
        static size_t IndexOf(int x, int y, int superTilesWide);
        void Grow(int width, int height);

        int mWidth = 0;
        int mHeight = 0;
        int mSuperTilesWide = 0;
        std::vector<uint32_t> mTexels;
    };
}
