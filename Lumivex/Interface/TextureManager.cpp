#include "Lumivex/Lumivex.h"

#include "Lumivex/Context/Context.h"
#include "Lumivex/Textures/AtlasImage.h"
#include "Lumivex/Textures/TexturePacker.h"

#include <memory>

namespace Lumivex
{
    TextureManager::TextureManager(unsigned atlasWidth, unsigned atlasHeight, unsigned maxTextures)
    {
        LumivexCore::Context& context = LumivexCore::Context::Require("TextureManager");
        auto atlas = std::make_unique<LumivexCore::AtlasImage>(&context, atlasWidth, atlasHeight);
        mPacker = new LumivexCore::TexturePacker(&context, int(atlasWidth), int(atlasHeight), int(maxTextures),
                                                 atlas.get());
        mAtlas = atlas.release();
    }

    TextureManager::~TextureManager()
    {
        delete mPacker;
        delete mAtlas;
    }

    void TextureManager::LoadTexture(unsigned width, unsigned height, unsigned char* pixels, int textureId)
    {
        mPacker->LoadTexture(int(width), int(height), pixels, textureId);
    }
}
