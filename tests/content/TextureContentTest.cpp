// Every texture the models name decodes through the game's texture loader, has power-of-two
// sides, and the whole set fits the tracer's 8192 x 8192 atlas with fewer than 100 ids.
#include <gtest/gtest.h>

#include "GameContent.h"

using namespace Content;

namespace
{
    bool PowerOfTwo(uint64_t v)
    {
        return v > 0 && (v & (v - 1)) == 0;
    }

    double MeanLuminance(const Engine::Texture& texture)
    {
        double sum = 0.0;
        const uint64_t count = texture.width * texture.height;
        for (uint64_t i = 0; i < count; ++i)
        {
            const uint8_t* p = texture.pixels.get() + 4 * i;
            sum += (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]) / 255.0;
        }
        return count ? sum / count : 0.0;
    }
}

TEST(TextureContent, EveryModelTextureDecodesAndTheSetFitsTheAtlas)
{
    GameContent& content = Loaded();
    for (const Engine::Model* model : {content.level, content.collision, static_cast<Engine::Model*>(content.demon),
                                       content.fireball})
        ASSERT_NE(model, nullptr);
    // The game loads the demon four times; its texture is registered once.
    ASSERT_GE(content.textures.Count(), 4u) << "floor, walls, demon and fireball at least";
    EXPECT_LT(content.textures.Count(), 100u);
    unsigned long long area = 0;
    for (const auto& [name, entry] : content.textures.byName)
    {
        const Engine::Texture& texture = *entry->resource;
        if (name == "Default")
            continue; // the collision model's materials have no image, and it is never drawn
        ASSERT_NE(texture.pixels, nullptr) << name;
        EXPECT_TRUE(PowerOfTwo(texture.width) && PowerOfTwo(texture.height)) << name;
        EXPECT_GT(texture.levelCount, 1u) << name << " has no mipmaps";
        EXPECT_GT(MeanLuminance(texture), 0.03) << name << " is black";
        if (name.find("plasma") != std::string::npos)
        {
            EXPECT_GT(MeanLuminance(texture), 0.5) << "the fireball is bright";
        }
        area += texture.width * texture.height;
    }
    // Power-of-two squares pack without waste, so the area bound is the packing bound; keep a
    // wide margin anyway.
    EXPECT_LE(area, 8192ull * 8192ull / 4);
}
