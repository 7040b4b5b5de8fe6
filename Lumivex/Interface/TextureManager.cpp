#include "Lumivex/Lumivex.h"

#include "Lumivex/Context/Context.h"
#include "Lumivex/Interface/ArgumentChecks.h"
#include "Lumivex/Math/Float4.h"
#include "Lumivex/Textures/AtlasImage.h"
#include "Lumivex/Textures/TexturePacker.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <stdexcept>
#include <string>

namespace Lumivex
{
    TextureManager::TextureManager(unsigned atlasWidth, unsigned atlasHeight, unsigned maxTextures)
    {
        LumivexCore::Context& context = LumivexCore::Context::Require("TextureManager");
        // Four bytes per pixel: a 1024 x 1024 atlas takes 4,194,304 bytes.
        LumivexCore::RequirePixels(context, "TextureManager", "an atlas", atlasWidth, atlasHeight, 4);
        LumivexCore::RequireImageSize(context, "TextureManager", atlasWidth, atlasHeight);
        // The upper bound keeps the cast to int below from turning negative, as 2147483648 would.
        if (maxTextures == 0 || maxTextures > unsigned(INT_MAX))
            throw std::invalid_argument("TextureManager: room for " + std::to_string(maxTextures) +
                                        " texture ids; maxTextures must be from 1 to " + std::to_string(INT_MAX));
        LumivexCore::RequireBuffer(context, "TextureManager", "a table of " + std::to_string(maxTextures) +
                                                                  " texture rectangles",
                                   maxTextures, sizeof(LumivexCore::float4));
        // Held by a unique_ptr because the destructor does not run when a constructor throws; if
        // creating the packer fails, the atlas is still freed.
        auto atlas = std::make_unique<LumivexCore::AtlasImage>(&context, atlasWidth, atlasHeight);
        mPacker = new LumivexCore::TexturePacker(&context, int(atlasWidth), int(atlasHeight), int(maxTextures),
                                                 atlas.get());
        // Ownership moves to the raw member only now, when nothing further can throw.
        mAtlas = atlas.release();
    }

    TextureManager::~TextureManager()
    {
        // The packer was built with a pointer to the atlas, so it goes first.
        delete mPacker;
        delete mAtlas;
    }

    void TextureManager::LoadTexture(unsigned width, unsigned height, unsigned char* pixels, int textureId)
    {
        if (width == 0 || height == 0)
            throw std::invalid_argument("TextureManager::LoadTexture: a texture of " + std::to_string(width) + " x " +
                                        std::to_string(height) +
                                        " pixels has no pixel; width and height must be at least 1");
        LumivexCore::RequireObject(pixels, "TextureManager::LoadTexture", "the pixel data");
        // A side past the int range fits no atlas: passed as the largest int,
        // the texture is dropped like any other that does not fit.
        const auto side = [](unsigned pixels) { return int(std::min<unsigned>(pixels, unsigned(INT_MAX))); };
        mPacker->LoadTexture(side(width), side(height), pixels, textureId);
    }
}
