// Model names, model directories and texture paths derived from file paths.

#include "Loaders/ModelPaths.h"

#include <gtest/gtest.h>

namespace
{
    struct PathCase
    {
        const char* path;
        const char* directory;
        const char* name;
    };

    void PrintTo(const PathCase& c, std::ostream* os) { *os << c.path; }

    class ModelPathTest : public testing::TestWithParam<PathCase>
    {
    };

    TEST_P(ModelPathTest, DirectoryAndName)
    {
        EXPECT_EQ(Loaders::ModelDirectory(GetParam().path), GetParam().directory);
        EXPECT_EQ(Loaders::ModelName(GetParam().path), GetParam().name);
    }

    INSTANTIATE_TEST_SUITE_P(
        Paths, ModelPathTest,
        testing::Values(PathCase{"Data/Level/demon.fbx", "Data/Level/", "demon"},
                        PathCase{"demon.fbx", "", "demon"},                          // bare file name
                        PathCase{"Data\\Level\\level.fbx", "Data\\Level\\", "level"},
                        PathCase{"Data\\mixed/models\\plasma.fbx", "Data\\mixed/", "plasma"}, // '/' decides the directory
                        PathCase{"Data/v1.2/crate", "Data/v1.2/", "crate"},          // no extension after the separator
                        PathCase{"archive.tar.fbx", "", "archive.tar"}));

    TEST(TexturePathInModelDirectory, DropsTheAssetRootAndNormalisesSeparators)
    {
        EXPECT_EQ(Loaders::TexturePathInModelDirectory("/AssetRoot/textures/a.png", "/AssetRoot/"), "textures/a.png");
        EXPECT_EQ(Loaders::TexturePathInModelDirectory("C:\\Art\\Game\\wood.tga", "C:\\Art\\"), "Game/wood.tga");
        EXPECT_EQ(Loaders::TexturePathInModelDirectory("wood.tga", "C:\\Art\\"), "wood.tga");
        // The root is expected at the start; elsewhere its length is still dropped from the front.
        EXPECT_EQ(Loaders::TexturePathInModelDirectory("x/AB/c.png", "AB/"), "B/c.png");
    }
}
