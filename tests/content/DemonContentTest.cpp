// The demon as the game animates and places it: a skinned model whose one animation holds the
// four clips, standing in its character capsule, upright and facing the player's start view.
#include <algorithm>
#include <cmath>
#include <limits>
#include <gtest/gtest.h>

#include "ContentFiles.h"
#include "DemonPose.h"

using namespace Content;

namespace
{
    const aiVector3D kBody(200, 25, 200); // Enemy01's body; its capsule spans y 0 to 50

    struct Extent
    {
        aiVector3D lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                      std::numeric_limits<float>::max()};
        aiVector3D hi{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                      -std::numeric_limits<float>::max()};
    };

    Extent Measure(const std::vector<PosedVertex>& vertices)
    {
        Extent e;
        for (const PosedVertex& v : vertices)
        {
            e.lo = {std::min(e.lo.x, v.position.x), std::min(e.lo.y, v.position.y), std::min(e.lo.z, v.position.z)};
            e.hi = {std::max(e.hi.x, v.position.x), std::max(e.hi.y, v.position.y), std::max(e.hi.z, v.position.z)};
        }
        return e;
    }

    // Largest distance any vertex moves between two poses.
    float LargestMove(const std::vector<PosedVertex>& a, const std::vector<PosedVertex>& b)
    {
        float largest = 0.0f;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            largest = std::max(largest, (a[i].position - b[i].position).Length());
        return largest;
    }

    class DemonContent : public testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            model = new LoadedModel(LoadModel(kDemon, false));
            ASSERT_NE(model->scene, nullptr) << model->error;
            pose = new DemonPose(*model->scene);
        }
        static void TearDownTestSuite()
        {
            delete pose;
            delete model;
        }
        static LoadedModel* model;
        static DemonPose* pose;
    };
    LoadedModel* DemonContent::model = nullptr;
    DemonPose* DemonContent::pose = nullptr;
}

TEST_F(DemonContent, IsSkinnedWithOneAnimationHoldingAllFourClips)
{
    const aiScene& scene = *model->scene;
    ASSERT_GE(scene.mNumAnimations, 1u);
    ASSERT_GE(scene.mNumMeshes, 1u);
    for (unsigned m = 0; m < scene.mNumMeshes; ++m)
        EXPECT_GT(scene.mMeshes[m]->mNumBones, 0u) << scene.mMeshes[m]->mName.C_Str();
    const aiAnimation& animation = *scene.mAnimations[0];
    // Samples are taken at the integer ticks below the duration: the death clip ends at 122.
    EXPECT_GT(animation.mDuration, 122.0);
    EXPECT_GT(animation.mTicksPerSecond, 0.0);
    EXPECT_TRUE(pose->BonesWithoutChannel().empty()) << "first bone without samples: " << pose->BonesWithoutChannel()[0];
    for (unsigned c = 0; c < animation.mNumChannels; ++c)
    {
        const aiNodeAnim& channel = *animation.mChannels[c];
        EXPECT_LE(channel.mRotationKeys[0].mTime, 0.0) << channel.mNodeName.C_Str();
        EXPECT_GE(channel.mRotationKeys[channel.mNumRotationKeys - 1].mTime, 122.0) << channel.mNodeName.C_Str();
    }
    for (const std::string& path : MaterialTexturePaths(scene, kDemon))
        EXPECT_TRUE(FileExists(path)) << path;
}

TEST_F(DemonContent, EveryVertexIsFullyWeightedAndParentsPrecedeTheirBones)
{
    const aiScene& scene = *model->scene;
    for (unsigned m = 0; m < scene.mNumMeshes; ++m)
    {
        const aiMesh& mesh = *scene.mMeshes[m];
        std::vector<float> sum(mesh.mNumVertices, 0.0f);
        std::vector<int> count(mesh.mNumVertices, 0);
        for (unsigned b = 0; b < mesh.mNumBones; ++b)
            for (unsigned w = 0; w < mesh.mBones[b]->mNumWeights; ++w)
            {
                sum[mesh.mBones[b]->mWeights[w].mVertexId] += mesh.mBones[b]->mWeights[w].mWeight;
                ++count[mesh.mBones[b]->mWeights[w].mVertexId];
            }
        for (unsigned v = 0; v < mesh.mNumVertices; ++v)
        {
            ASSERT_NEAR(sum[v], 1.0f, 1e-3f) << "vertex " << v << " of " << mesh.mName.C_Str();
            ASSERT_LE(count[v], 4) << "the game blends at most four bones";
        }
    }
    // The game fills bone matrices in index order from already computed parents.
    for (unsigned b = 0; b < pose->BoneCount(); ++b)
        EXPECT_LT(pose->Parents()[b], static_cast<int>(b)) << pose->BoneNames()[b];
}

TEST_F(DemonContent, StandsInItsCapsuleUprightAndFacingTheStartView)
{
    const Extent e = Measure(pose->Triangles(0, kBody));
    EXPECT_NEAR(e.lo.y, 0.0f, 1.0f) << "feet on the floor";
    EXPECT_NEAR(e.hi.y, 50.0f, 2.0f) << "as tall as the capsule";
    EXPECT_NEAR((e.lo.x + e.hi.x) * 0.5f, kBody.x, 2.0f);
    EXPECT_LE(e.hi.x - e.lo.x, 40.0f);
    EXPECT_LE(std::max(std::fabs(e.lo.z - kBody.z), std::fabs(e.hi.z - kBody.z)), 25.0f) << "tail and snout stay near the body";

    const aiVector3D head = pose->BoneOrigin("Head", 0, kBody), hips = pose->BoneOrigin("Hips", 0, kBody);
    EXPECT_GT(head.y, hips.y + 10.0f) << "upright";
    // The eyes (the bright band at the right of the texture) look towards +z, where the player starts.
    float eyeZ = 0.0f;
    int eyes = 0;
    for (const PosedVertex& v : pose->Triangles(0, kBody))
        if (v.u > 0.94f)
        {
            eyeZ += v.position.z;
            ++eyes;
        }
    ASSERT_GT(eyes, 0);
    EXPECT_GT(eyeZ / eyes, hips.z + 3.0f) << "the demon faces +z";
    EXPECT_GT(eyeZ / eyes, (e.lo.z + e.hi.z) * 0.5f);
}

TEST_F(DemonContent, StaysOnTheFloorAndNearItsBodyThroughoutTheAnimation)
{
    for (unsigned tick = 0; tick <= 122; ++tick)
    {
        const Extent e = Measure(pose->Triangles(tick, kBody));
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
    EXPECT_LT(LargestMove(pose->Triangles(0, kBody), pose->Triangles(31, kBody)), 0.5f) << "idle loop";
    EXPECT_LT(LargestMove(pose->Triangles(32, kBody), pose->Triangles(72, kBody)), 0.5f) << "walk loop";
    const Extent dead = Measure(pose->Triangles(122, kBody));
    EXPECT_LE(dead.hi.y, 20.0f) << "lies on the floor at the end of the death clip";
    EXPECT_LT(LargestMove(pose->Triangles(121, kBody), pose->Triangles(122, kBody)), 0.5f) << "has come to rest";
}

TEST_F(DemonContent, ClipsShowDistinctMotions)
{
    // One tick inside each clip: idle, walk, attack (arm thrown), death (falling).
    const unsigned ticks[] = {10, 50, 90, 115};
    std::vector<std::vector<PosedVertex>> poses;
    for (unsigned t : ticks)
        poses.push_back(pose->Triangles(t, kBody));
    for (size_t i = 0; i < poses.size(); ++i)
        for (size_t j = i + 1; j < poses.size(); ++j)
            EXPECT_GT(LargestMove(poses[i], poses[j]), 5.0f) << "ticks " << ticks[i] << " and " << ticks[j];
    // Each looping clip moves within itself.
    EXPECT_GT(LargestMove(pose->Triangles(0, kBody), pose->Triangles(15, kBody)), 0.5f) << "idle";
    EXPECT_GT(LargestMove(pose->Triangles(32, kBody), pose->Triangles(52, kBody)), 5.0f) << "walk";
}
