// The arena as the game loads it: inside the play box, floor at 0, textured within one atlas
// rectangle per texture, a collision model that matches what is drawn, and open floor at the
// spawn points.
#include <cmath>
#include <gtest/gtest.h>

#include "GameContent.h"
#include "SceneGeometry.h"

using namespace Content;

namespace
{
    class LevelContent : public testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_NE(Loaded().level, nullptr) << kLevel;
            ASSERT_NE(Loaded().collision, nullptr) << kLevelCollision;
            static const std::vector<Triangle> drawn = Triangles(*Loaded().level);
            static const std::vector<Triangle> solidOnes = Triangles(*Loaded().collision);
            seen = &drawn;
            solid = &solidOnes;
        }
        const std::vector<Triangle>* seen = nullptr;
        const std::vector<Triangle>* solid = nullptr;
    };

    const Vec3 kDown{0, -1, 0, 0};
}

TEST_F(LevelContent, BothModelsLieInsideThePlayBoxWithTheFloorAtZero)
{
    for (const std::vector<Triangle>* triangles : {seen, solid})
    {
        const Box box = Bounds(*triangles);
        EXPECT_FLOAT_EQ(box.lo.y, 0.0f);
        for (float v : {box.lo.x, box.lo.y, box.lo.z, box.hi.x, box.hi.y, box.hi.z})
            EXPECT_LE(std::fabs(v), 500.0f);
        EXPECT_GT(box.hi.x - box.lo.x, 800.0f) << "the arena spans most of the play box";
        EXPECT_GT(box.hi.z - box.lo.z, 800.0f);
    }
    EXPECT_GE(seen->size(), 2000u) << "a few thousand triangles give the tracer real work";
    EXPECT_LE(seen->size(), 20000u);
}

TEST_F(LevelContent, EveryDrawnMeshIsTexturedWithinOneAtlasRectangle)
{
    const Engine::Model& level = *Loaded().level;
    for (size_t m = 0; m < level.meshList.size(); ++m)
    {
        const Engine::Mesh& mesh = *level.meshList[m];
        const auto* texture = MeshTexture(level, m);
        ASSERT_NE(texture, nullptr) << mesh.name;
        EXPECT_NE(texture->name, "Default") << mesh.name << " lost its texture";
        // The tracer maps (u, v) into the texture's rectangle of the atlas without wrapping.
        for (uint64_t t = 0; t < mesh.TriangleCount(); ++t)
            for (const Engine::Vector4& uv : mesh.records[t].texCoords)
                ASSERT_TRUE(uv.x >= -1e-4f && uv.x <= 1.0001f && uv.y >= -1e-4f && uv.y <= 1.0001f)
                    << mesh.name << " triangle " << t << " uv " << uv.x << ", " << uv.y;
    }
}

TEST_F(LevelContent, CollisionModelMatchesWhatIsSeenFromAbove)
{
    // Walkable heights: a vertical ray every 20 units must land on the same surface in both models.
    int samples = 0, mismatches = 0;
    for (float x = -440.0f; x <= 440.0f; x += 20.0f)
        for (float z = -440.0f; z <= 440.0f; z += 20.0f)
        {
            const Vec3 top{x + 0.37f, 400.0f, z + 0.61f, 1.0f};
            const auto drawn = Raycast(*seen, top, kDown), solidHit = Raycast(*solid, top, kDown);
            ASSERT_TRUE(solidHit.has_value()) << "no collision floor under " << x << ", " << z;
            ASSERT_TRUE(drawn.has_value()) << "no drawn floor under " << x << ", " << z;
            ++samples;
            if (std::fabs(*drawn - *solidHit) > 3.0f)
                ++mismatches;
        }
    EXPECT_LE(mismatches, samples / 50) << mismatches << " of " << samples << " columns differ";
}

TEST_F(LevelContent, ArenaIsClosedAndItsWallsAreWhereTheyAreSeen)
{
    // Horizontal rays from open floor: every one meets a solid surface inside the play box,
    // close to where a drawn surface is.
    int rays = 0, mismatches = 0;
    for (const Vec3& origin : {Vec3{0, 20, 0, 1}, Vec3{0, 60, 0, 1}, Vec3{-200, 30, 200, 1}, Vec3{200, 100, -200, 1}})
        for (int k = 0; k < 72; ++k)
        {
            const float a = 2.0f * 3.14159265f * (k + 0.5f) / 72.0f;
            const Vec3 direction{std::cos(a), 0.0f, std::sin(a), 0.0f};
            const auto solidHit = Raycast(*solid, origin, direction);
            const auto drawn = Raycast(*seen, origin, direction);
            ASSERT_TRUE(solidHit.has_value()) << "a character could leave the arena this way";
            const Vec3 hit = origin + direction * *solidHit;
            EXPECT_LE(std::fabs(hit.x), 500.0f);
            EXPECT_LE(std::fabs(hit.z), 500.0f);
            ++rays;
            if (!drawn || std::fabs(*drawn - *solidHit) > 6.0f)
                ++mismatches;
        }
    EXPECT_LE(mismatches, rays / 20) << mismatches << " of " << rays << " rays differ";
}

struct Spawn
{
    const char* name;
    Vec3 body;
    float radius, height; // character capsule: cylinder height plus two radii, centred on the body
};

class SpawnPoint : public LevelContent, public testing::WithParamInterface<Spawn>
{
};

TEST_P(SpawnPoint, IsOpenFloor)
{
    const Spawn& spawn = GetParam();
    const float halfExtent = spawn.height * 0.5f + spawn.radius;
    // The capsule's box, lifted just clear of the floor it stands or falls onto.
    const Box capsule{
        {spawn.body.x - spawn.radius, std::max(spawn.body.y - halfExtent, 0.5f), spawn.body.z - spawn.radius, 1.0f},
        {spawn.body.x + spawn.radius, spawn.body.y + halfExtent, spawn.body.z + spawn.radius, 1.0f}};
    for (const Triangle& t : *solid)
        ASSERT_FALSE(Overlaps(t, capsule)) << spawn.name << " spawns inside level geometry near " << t.a.x << ", "
                                           << t.a.y << ", " << t.a.z;
    const auto down = Raycast(*solid, spawn.body, kDown);
    ASSERT_TRUE(down.has_value()) << spawn.name << " has no floor below";
    EXPECT_NEAR(spawn.body.y - *down, 0.0f, 1e-3f) << spawn.name << " does not stand on the arena floor";
}

INSTANTIATE_TEST_SUITE_P(Spawns, SpawnPoint,
                         testing::Values(Spawn{"Player", {0, 50, 0, 1}, 15, 25},
                                         Spawn{"Enemy01", {200, 25, 200, 1}, 15, 20},
                                         Spawn{"Enemy02", {-200, 25, 200, 1}, 15, 20},
                                         Spawn{"Enemy03", {200, 25, -200, 1}, 15, 20},
                                         Spawn{"Enemy04", {-200, 25, -200, 1}, 15, 20}),
                         [](const testing::TestParamInfo<Spawn>& info) { return std::string(info.param.name); });
