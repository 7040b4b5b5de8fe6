// The fireball: a small sphere drawn at its position, 4 to 8 units across.
#include <cmath>
#include <gtest/gtest.h>

#include "ContentFiles.h"
#include "SceneGeometry.h"

using namespace Content;

TEST(FireballContent, IsASmallTexturedSphereAroundItsOrigin)
{
    const LoadedModel model = LoadModel(kFireball, true);
    ASSERT_NE(model.scene, nullptr) << model.error;
    EXPECT_EQ(model.scene->mNumAnimations, 0u);
    const Box box = Bounds(Triangles(*model.scene));
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_GE(box.hi[axis] - box.lo[axis], 4.0f);
        EXPECT_LE(box.hi[axis] - box.lo[axis], 8.0f);
        EXPECT_NEAR(box.hi[axis] + box.lo[axis], 0.0f, 0.1f) << "centred on the projectile's position";
    }
    const auto textures = MaterialTexturePaths(*model.scene, kFireball);
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_TRUE(FileExists(textures[0])) << textures[0];
}
