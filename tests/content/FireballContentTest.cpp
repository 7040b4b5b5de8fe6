// The fireball: a small textured sphere drawn at its position, 4 to 8 units across.
#include <cmath>
#include <gtest/gtest.h>

#include "GameContent.h"
#include "SceneGeometry.h"

using namespace Content;

TEST(FireballContent, IsASmallTexturedSphereAroundItsOrigin)
{
    const Engine::Model* fireball = Loaded().fireball;
    // The assert ends the test on null, since the lines below dereference the pointer.
    ASSERT_NE(fireball, nullptr) << kFireball;
    EXPECT_FALSE(fireball->skinned);
    const Box box = Bounds(Triangles(*fireball));
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_GE(box.hi[axis] - box.lo[axis], 4.0f);
        EXPECT_LE(box.hi[axis] - box.lo[axis], 8.0f);
        // hi + lo is twice the centre's coordinate, so a tolerance of 0.1 lets the centre lie 0.05
        // off the origin on each axis.
        EXPECT_NEAR(box.hi[axis] + box.lo[axis], 0.0f, 0.1f) << "centred on the projectile's position";
    }
    for (size_t m = 0; m < fireball->meshList.size(); ++m)
    {
        ASSERT_NE(MeshTexture(*fireball, m), nullptr);
        EXPECT_NE(MeshTexture(*fireball, m)->name, "Default") << "lost its texture";
    }
}
