// The demon as the game loads, animates and places it: a skinned model whose one animation
// holds the four clips, standing in its character capsule, upright and facing the player's
// start view, and moving distinctly in each clip.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include "DemonPose.h"
#include "Engine/Meshes/SkinnedMesh.h"
#include "GameContent.h"

using namespace Content;

namespace
{
    const Vec3 kBody{200, 25, 200, 1}; // Enemy01's body; its capsule spans y 0 to 50

    // Largest distance any vertex moves between two poses.
    float LargestMove(const std::vector<PosedVertex>& a, const std::vector<PosedVertex>& b)
    {
        float largest = 0.0f;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            largest = std::max(largest, Engine::Length3(a[i].position - b[i].position));
        return largest;
    }

    class DemonContent : public testing::Test
    {
    protected:
        void SetUp() override
        {
            demon = Loaded().demon;
            ASSERT_NE(demon, nullptr) << kDemon << " did not load as a skinned model";
        }
        Box BoundsAt(float tick) const { return Bounds(Positions(PoseDemon(*demon, tick, kBody))); }
        std::vector<PosedVertex> At(float tick) const { return PoseDemon(*demon, tick, kBody); }
        Engine::SkinnedModel* demon = nullptr;
    };
}

TEST_F(DemonContent, IsSkinnedWithOneAnimationHoldingAllFourClips)
{
    ASSERT_FALSE(demon->meshList.empty());
    // Samples are taken at the integer ticks below the duration: the death clip ends at 122.
    EXPECT_GT(demon->duration, 122.0f);
    EXPECT_GT(demon->ticksPerSecond, 0.0f);
    ASSERT_GT(demon->boneCount, 0u);
    for (uint32_t b = 0; b < demon->boneCount; ++b)
        EXPECT_GE(demon->samples[b].size(), 123u) << "bone " << b << " lacks samples";
    for (size_t m = 0; m < demon->meshList.size(); ++m)
    {
        ASSERT_NE(MeshTexture(*demon, m), nullptr);
        EXPECT_NE(MeshTexture(*demon, m)->name, "Default") << "lost its texture";
    }
}

TEST_F(DemonContent, EveryVertexIsFullyWeightedAndParentsPrecedeTheirBones)
{
    for (const Engine::Mesh* mesh : demon->meshList)
    {
        const auto& skinned = static_cast<const Engine::SkinnedMesh&>(*mesh);
        for (uint32_t v = 0; v < skinned.vertexTotal; ++v)
        {
            const Engine::ImportVertex& vertex = skinned.vertices[v];
            ASSERT_NE(vertex.boneIndices[0], -1) << "vertex " << v << " of " << mesh->name << " has no bone";
            float sum = 0.0f;
            for (int k = 0; k < 4 && vertex.boneIndices[k] != -1; ++k)
                sum += vertex.boneWeights[k];
            ASSERT_NEAR(sum, 1.0f, 1e-3f) << "vertex " << v << " of " << mesh->name;
        }
    }
    // Bone matrices are filled in index order from already computed parents.
    for (uint32_t b = 0; b < demon->boneCount; ++b)
        EXPECT_LT(demon->parents[b], static_cast<int>(b)) << "bone " << b;
}

TEST_F(DemonContent, StandsInItsCapsuleUprightAndFacingTheStartView)
{
    const std::vector<PosedVertex> standing = At(0.0f);
    const Box e = Bounds(Positions(standing));
    EXPECT_NEAR(e.lo.y, 0.0f, 1.0f) << "feet on the floor";
    EXPECT_NEAR(e.hi.y, 50.0f, 2.0f) << "as tall as the capsule";
    EXPECT_NEAR((e.lo.x + e.hi.x) * 0.5f, kBody.x, 2.0f);
    EXPECT_LE(e.hi.x - e.lo.x, 40.0f);
    EXPECT_LE(std::max(std::fabs(e.lo.z - kBody.z), std::fabs(e.hi.z - kBody.z)), 25.0f) << "tail and snout stay near the body";

    // The eyes (the bright band at the right of the texture) sit high and look towards +z,
    // where the player starts.
    Vec3 eyes{0, 0, 0, 0};
    int count = 0;
    for (const PosedVertex& v : standing)
        if (v.u > 0.94f)
        {
            eyes = eyes + v.position;
            ++count;
        }
    ASSERT_GT(count, 0);
    eyes = eyes * (1.0f / count);
    EXPECT_GT(eyes.y, 40.0f) << "upright";
    EXPECT_GT(eyes.z, kBody.z + 3.0f) << "faces +z";
    EXPECT_NEAR(eyes.x, kBody.x, 1.0f);
}

TEST_F(DemonContent, StaysOnTheFloorAndNearItsBodyThroughoutTheAnimation)
{
    for (int tick = 0; tick <= 122; ++tick)
    {
        const Box e = BoundsAt(static_cast<float>(tick));
        EXPECT_GE(e.lo.y, -1.5f) << "sinks into the floor at tick " << tick;
        if (tick <= 100)
        {
            EXPECT_LE(e.lo.y, 4.0f) << "floats above the floor at tick " << tick;
        }
        EXPECT_LE(std::max(std::fabs(e.lo.x - kBody.x), std::fabs(e.hi.x - kBody.x)), 30.0f) << "tick " << tick;
        EXPECT_LE(std::max(std::fabs(e.lo.z - kBody.z), std::fabs(e.hi.z - kBody.z)), 35.0f) << "tick " << tick;
    }
}

TEST_F(DemonContent, LoopingClipsJoinUpAndTheDeathClipStaysDown)
{
    EXPECT_LT(LargestMove(At(0.0f), At(31.0f)), 0.5f) << "idle loop";
    EXPECT_LT(LargestMove(At(32.0f), At(72.0f)), 0.5f) << "walk loop";
    EXPECT_LE(BoundsAt(122.0f).hi.y, 20.0f) << "lies on the floor at the end of the death clip";
    EXPECT_LT(LargestMove(At(121.0f), At(122.0f)), 0.5f) << "has come to rest";
}

TEST_F(DemonContent, ClipsShowDistinctMotions)
{
    // One tick inside each clip: idle, walk, attack (arm thrown), death (falling).
    const float ticks[] = {10.0f, 50.0f, 90.0f, 115.0f};
    std::vector<std::vector<PosedVertex>> poses;
    for (float t : ticks)
        poses.push_back(At(t));
    for (size_t i = 0; i < poses.size(); ++i)
        for (size_t j = i + 1; j < poses.size(); ++j)
            EXPECT_GT(LargestMove(poses[i], poses[j]), 5.0f) << "ticks " << ticks[i] << " and " << ticks[j];
    // Each looping clip moves within itself.
    EXPECT_GT(LargestMove(At(0.0f), At(15.0f)), 0.5f) << "idle";
    EXPECT_GT(LargestMove(At(32.0f), At(52.0f)), 5.0f) << "walk";
}
