/*
 * Gathers everything the renderer needs into one RenderInput, either from a model file or from the
 * built-in triangles. On the model path each diffuse texture gets an id equal to its position in
 * the texture list, the images are shrunk until they suit the atlas, and the triangle records are
 * then built with those ids. The demo path has no textures and measures its bounds from the
 * finished records.
 */
#include "ModelScene.h"

#include "DemoScene.h"
#include "tools/common/TriangleRecords.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace
{
    long long Area(const std::vector<LumivexTools::Rgba8Image>& textures)
    {
        long long area = 0;
        for (const LumivexTools::Rgba8Image& texture : textures)
            area += (long long)texture.width * texture.height;
        return area;
    }

    // Shelf packing wastes some room: keep the textures to 3/4 of the atlas.
    void FitIntoAtlas(std::vector<LumivexTools::Rgba8Image>& textures)
    {
        // The budget is 4096 * 4096 * 3 / 4 = 12,582,912 pixels. The separate side test matters as
        // well: an 8192 x 1024 texture has only 8,388,608 pixels but is wider than the atlas.
        const long long budget = (long long)kAtlasSize * kAtlasSize * 3 / 4;
        bool halved = false;
        while (Area(textures) > budget ||
               std::any_of(textures.begin(), textures.end(), [](const LumivexTools::Rgba8Image& t) {
                   return t.width > kAtlasSize || t.height > kAtlasSize;
               }))
        {
            for (LumivexTools::Rgba8Image& texture : textures)
                texture = LumivexTools::HalfSize(texture);
            halved = true;
        }
        if (halved)
            std::printf("textures halved to fit the %d x %d atlas\n", kAtlasSize, kAtlasSize);
    }
}

RenderInput LoadModelInput(const std::string& path)
{
    const LumivexTools::LoadedModel model = LumivexTools::LoadModel(path);
    RenderInput input;
    std::vector<int> textureIds(model.diffuseTextures.size(), -1);
    for (std::size_t m = 0; m < model.diffuseTextures.size(); ++m)
    {
        if (model.diffuseTextures[m].empty())
            continue;
        try
        {
            input.textures.push_back(LumivexTools::LoadRgba8(model.diffuseTextures[m], true));
            // The id is set only after a successful push, so ids stay dense: if the second of
            // three textures fails to load, the ids are 0, -1, 1.
            textureIds[m] = int(input.textures.size()) - 1;
        }
        catch (const std::exception& error)
        {
            std::printf("warning: %s; its triangles stay untextured\n", error.what());
        }
    }
    FitIntoAtlas(input.textures);
    input.records = LumivexTools::ToTriangleRecords(model, textureIds);
    input.boundsMin = model.boundsMin;
    input.boundsMax = model.boundsMax;
    input.triangleCount = int(model.triangles.size());
    return input;
}

RenderInput DemoInput()
{
    RenderInput input;
    input.records = DemoTriangles();
    input.triangleCount = int(input.records.size() / LumivexTools::kFloatsPerTriangleRecord);
    input.boundsMin = {1e30f, 1e30f, 1e30f};
    input.boundsMax = {-1e30f, -1e30f, -1e30f};
    for (int t = 0; t < input.triangleCount; ++t)
        for (int c = 0; c < 3; ++c)
        {
            // A record starts with its three corner positions, four floats each, so corner c
            // begins at 4 * c.
            const float* p = &input.records[std::size_t(t) * LumivexTools::kFloatsPerTriangleRecord + 4 * c];
            input.boundsMin = {std::min(input.boundsMin.x, p[0]), std::min(input.boundsMin.y, p[1]),
                               std::min(input.boundsMin.z, p[2])};
            input.boundsMax = {std::max(input.boundsMax.x, p[0]), std::max(input.boundsMax.y, p[1]),
                               std::max(input.boundsMax.z, p[2])};
        }
    return input;
}
