// Every texture the models name decodes through the game's image library, has power-of-two
// sides, and the whole set fits the tracer's 8192 x 8192 atlas with fewer than 100 ids.
#include <set>
#include <gtest/gtest.h>
#include <IL/il.h>

#include "ContentFiles.h"

using namespace Content;

namespace
{
    bool PowerOfTwo(int v)
    {
        return v > 0 && (v & (v - 1)) == 0;
    }

    struct Decoded
    {
        int width = 0, height = 0, channels = 0, bytesPerPixel = 0;
        double meanLuminance = 0.0;
    };

    bool Decode(const std::string& path, Decoded& out)
    {
        ILuint image = 0;
        ilGenImages(1, &image);
        ilBindImage(image);
        const bool loaded = ilLoadImage(path.c_str()) == IL_TRUE;
        if (loaded)
        {
            out.width = ilGetInteger(IL_IMAGE_WIDTH);
            out.height = ilGetInteger(IL_IMAGE_HEIGHT);
            out.channels = ilGetInteger(IL_IMAGE_CHANNELS);
            out.bytesPerPixel = ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL);
            if (ilConvertImage(IL_RGB, IL_UNSIGNED_BYTE) == IL_TRUE)
            {
                const ILubyte* pixels = ilGetData();
                double sum = 0.0;
                const size_t count = static_cast<size_t>(out.width) * out.height;
                for (size_t i = 0; i < count; ++i)
                    sum += (0.2126 * pixels[3 * i] + 0.7152 * pixels[3 * i + 1] + 0.0722 * pixels[3 * i + 2]) / 255.0;
                out.meanLuminance = sum / count;
            }
        }
        ilDeleteImages(1, &image);
        return loaded;
    }

    std::set<std::string> AllModelTextures()
    {
        std::set<std::string> paths;
        for (const char* path : {kLevel, kLevelCollision, kDemon, kFireball})
        {
            const LoadedModel model = LoadModel(path, path != std::string(kDemon));
            if (model.scene)
                for (const std::string& texture : MaterialTexturePaths(*model.scene, path))
                    paths.insert(texture);
        }
        return paths;
    }
}

TEST(TextureContent, EveryModelTextureDecodesAndTheSetFitsTheAtlas)
{
    ilInit();
    const std::set<std::string> paths = AllModelTextures();
    ASSERT_GE(paths.size(), 4u) << "floor, walls, demon and fireball at least";
    EXPECT_LT(paths.size() + 1, 100u) << "ids for every texture and the default one";
    unsigned long long area = 0;
    for (const std::string& path : paths)
    {
        Decoded image;
        ASSERT_TRUE(Decode(path, image)) << path;
        EXPECT_TRUE(PowerOfTwo(image.width) && PowerOfTwo(image.height)) << path;
        // Eight bits per channel, three or four channels: what the texture loader converts.
        EXPECT_TRUE(image.channels == 3 || image.channels == 4) << path;
        EXPECT_EQ(image.bytesPerPixel, image.channels) << path;
        EXPECT_GT(image.meanLuminance, 0.03) << path << " is black";
        if (path.find("plasma") != std::string::npos)
        {
            EXPECT_GT(image.meanLuminance, 0.5) << "the fireball is bright";
        }
        area += static_cast<unsigned long long>(image.width) * image.height;
    }
    // Power-of-two squares pack without waste, so the area bound is the packing bound; keep a
    // wide margin for the mipmap-free atlas anyway.
    EXPECT_LE(area, 8192ull * 8192ull / 4);
}
