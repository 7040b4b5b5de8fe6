/*
 * Keeps a host copy of the atlas's written texels in tile order. A write first enlarges the
 * covered area, which moves the existing super-tiles to their new places, and then copies its rows
 * in short runs. A texel's place depends on the number of super-tiles per row, so growth has to
 * finish before any texel is addressed.
 */
#include "Lumivex/Textures/AtlasTiles.h"

#include <algorithm>
#include <cstring>

namespace LumivexCore
{
    namespace
    {
        constexpr int kSuperTileTexels = AtlasTiles::kSuperTileSide * AtlasTiles::kSuperTileSide;
        constexpr uint32_t kWhite = 0xffffffffu;

        int SuperTilesCovering(int texels) { return (texels + AtlasTiles::kSuperTileSide - 1) / AtlasTiles::kSuperTileSide; }
    }

    // The same arithmetic as TexelFromTiles in Lumivex/Kernels/Shading.cl.
    size_t AtlasTiles::IndexOf(int x, int y, int superTilesWide)
    {
        // With superTilesWide = 2, texel (37, 6) lies in super-tile 1, block 1 * 8 + 1 = 9, texel
        // 2 * 4 + 1 = 9, so its index is (64 + 9) * 16 + 9 = 1177.
        const size_t superTile = size_t(y >> 5) * size_t(superTilesWide) + size_t(x >> 5);
        const size_t block = size_t((y >> 2) & 7) * 8 + size_t((x >> 2) & 7);
        return (superTile * 64 + block) * 16 + size_t(y & 3) * 4 + size_t(x & 3);
    }

    void AtlasTiles::Grow(int width, int height)
    {
        const int superWide = SuperTilesCovering(width);
        const int superHigh = SuperTilesCovering(height);
        const int oldSuperHigh = SuperTilesCovering(mHeight);
        // Growth inside the last super-tile moves nothing: widths 33 and 60 both need two, and the
        // unused texels are already white.
        if (superWide != mSuperTilesWide || superHigh != oldSuperHigh)
        {
            // Super-tiles are whole pages of the copy: they move as they are.
            std::vector<uint32_t> grown(size_t(superWide) * size_t(superHigh) * kSuperTileTexels, kWhite);
            for (int sy = 0; sy < oldSuperHigh; ++sy)
                for (int sx = 0; sx < mSuperTilesWide; ++sx)
                    std::memcpy(&grown[(size_t(sy) * size_t(superWide) + size_t(sx)) * kSuperTileTexels],
                                &mTexels[(size_t(sy) * size_t(mSuperTilesWide) + size_t(sx)) * kSuperTileTexels],
                                kSuperTileTexels * sizeof(uint32_t));
            mTexels.swap(grown);
            mSuperTilesWide = superWide;
        }
        mWidth = width;
        mHeight = height;
    }

    void AtlasTiles::Write(int x0, int y0, int x1, int y1, const unsigned char* pixels)
    {
        if (x1 <= x0 || y1 <= y0)
            return;
        Grow(std::max(mWidth, x1), std::max(mHeight, y1));
        // A row's texels are contiguous within each block: copied a block's row at a time.
        const size_t rowTexels = size_t(x1 - x0);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1;)
            {
                // A run ends at the block's edge or the region's: x from 6 to 13 is copied as 2, 4
                // and 1 texels.
                const int run = std::min(4 - (x & 3), x1 - x);
                std::memcpy(&mTexels[IndexOf(x, y)], pixels + (size_t(y - y0) * rowTexels + size_t(x - x0)) * 4,
                            size_t(run) * sizeof(uint32_t));
                x += run;
            }
    }
}
