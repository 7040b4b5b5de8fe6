// The skeleton half of an animated import on scenes built in memory: bone
// weights beyond four, the hierarchy walk, and baking one sample per tick.

#include "Loaders/SkeletonImport.h"

#include <gtest/gtest.h>

#include <assimp/scene.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Engine/Models/SkinnedModel.h"
#include "ImportTestSupport.h"
#include "Loaders/LoaderLog.h"
#include "Loaders/MeshBuilder.h"

namespace
{
    using ImportTest::CapturedLog;

    // Builds small Assimp meshes, node trees and animations by hand and checks what the skeleton
    // import writes into a SkinnedModel. The tests follow the import's stages: bone weights and
    // indices, then parents and node matrices, then one baked sample per tick. What links the
    // stages is the model's bone name to index map: a node or channel whose name is not in it is
    // not treated as a bone. Arrays and child nodes are allocated with new because the Assimp
    // objects that hold them delete them.
    aiMatrix4x4 Translation(float x, float y, float z)
    {
        aiMatrix4x4 m;
        m.a4 = x;
        m.b4 = y;
        m.c4 = z;
        return m;
    }

    // ---- Bone weights ----------------------------------------------------------

    TEST(BoneWeights, FifthWeightIsDroppedAndTheFirstFourRescaledToOne)
    {
        // One vertex weighted 0.2 by each of five bones.
        aiMesh mesh;
        // The count is set by hand beside the array, since Assimp's structures do not keep the two
        // in step.
        mesh.mNumVertices = 1;
        mesh.mVertices = new aiVector3D[1];
        mesh.mNumBones = 5;
        mesh.mBones = new aiBone*[5];
        for (unsigned b = 0; b < 5; ++b)
        {
            mesh.mBones[b] = new aiBone();
            mesh.mBones[b]->mName = aiString("bone" + std::to_string(b));
            // Each offset matrix gets the bone's number as its x translation, so a matrix stored
            // under the wrong index would show.
            mesh.mBones[b]->mOffsetMatrix = Translation(static_cast<float>(b), 0, 0);
            mesh.mBones[b]->mNumWeights = 1;
            mesh.mBones[b]->mWeights = new aiVertexWeight[1]{aiVertexWeight(0, 0.2f)};
        }

        Engine::SkinnedModel model;
        // Must come before ReadBones, which fills the weight slots of vertices that already exist.
        std::vector<Engine::ImportVertex> vertices = Loaders::ReadVertices(mesh);
        Loaders::ReadBones(mesh, model, vertices);

        const Engine::ImportVertex& v = vertices[0];
        for (int slot = 0; slot < 4; ++slot)
        {
            // The four weights that are kept add up to 0.8, so each becomes 0.2 / 0.8 = 0.25 and
            // the vertex is again fully weighted.
            EXPECT_FLOAT_EQ(v.boneWeights[slot], 0.25f);
            EXPECT_EQ(v.boneIndices[slot], slot);
        }
        // Every bone is still registered, with its offset matrix, in file order.
        EXPECT_EQ(model.boneCount, 5u);
        // Dropping the fifth weight must not drop its bone; the matrix at index 4 is read next,
        // hence the fatal check.
        ASSERT_EQ(model.offsetMatrices.size(), 5u);
        EXPECT_EQ(model.offsetMatrices[4]->At(0, 3), 4.0f);
        EXPECT_EQ(model.boneIndex.at("bone4"), 4u);
    }

    TEST(BoneWeights, KnownBonesKeepTheirIndexAcrossMeshes)
    {
        Engine::SkinnedModel model;
        // Sets the model up as if an earlier mesh had registered Hip. Map, count and offset
        // matrices are filled together, because a new bone's index has to agree in all three.
        model.boneIndex["Hip"] = 0;
        model.boneCount = 1;
        model.offsetMatrices.push_back(std::make_unique<Engine::Matrix4>(Engine::IdentityMatrix()));

        aiMesh mesh;
        mesh.mNumVertices = 2;
        mesh.mVertices = new aiVector3D[2];
        mesh.mNumBones = 2;
        mesh.mBones = new aiBone*[2]{new aiBone(), new aiBone()};
        // Knee comes first in this mesh yet must get index 1, since 0 is taken by Hip.
        mesh.mBones[0]->mName = aiString("Knee");
        mesh.mBones[0]->mNumWeights = 1;
        mesh.mBones[0]->mWeights = new aiVertexWeight[1]{aiVertexWeight(1, 0.75f)};
        mesh.mBones[1]->mName = aiString("Hip");
        mesh.mBones[1]->mNumWeights = 2;
        // Vertex 7 lies outside the mesh's two vertices; writing to it would run past the end of
        // the vertex list.
        mesh.mBones[1]->mWeights = new aiVertexWeight[2]{aiVertexWeight(1, 0.25f), aiVertexWeight(7, 1.0f)};

        std::vector<Engine::ImportVertex> vertices = Loaders::ReadVertices(mesh);
        Loaders::ReadBones(mesh, model, vertices); // vertex 7 does not exist and is ignored

        EXPECT_EQ(model.boneCount, 2u);
        EXPECT_EQ(model.boneIndex.at("Knee"), 1u);
        // Vertex 0 has no weights, so its first slot keeps the unused mark.
        EXPECT_EQ(vertices[0].boneIndices[0], -1);
        // Slots fill in the order of the mesh's bones, not by bone index: Knee (1) takes slot 0
        // and Hip (0) takes slot 1.
        EXPECT_EQ(vertices[1].boneIndices[0], 1);
        EXPECT_EQ(vertices[1].boneIndices[1], 0);
        // 0.75 and 0.25 already add up to 1, so they come through unchanged.
        EXPECT_FLOAT_EQ(vertices[1].boneWeights[0], 0.75f);
        EXPECT_FLOAT_EQ(vertices[1].boneWeights[1], 0.25f);
    }

    // ---- Hierarchy ---------------------------------------------------------------

    TEST(BoneHierarchy, BonesTakeTheirParentsAndOtherNodesFoldIntoTheNodeMatrix)
    {
        // Scene (x + 1) -> Armature (y + 2) -> Hip (bone 0) -> Knee (bone 1); Body (z + 3) beside Armature.
        aiNode root("Scene");
        root.mTransformation = Translation(1, 0, 0);
        aiNode* armature = new aiNode("Armature");
        armature->mTransformation = Translation(0, 2, 0);
        aiNode* body = new aiNode("Body");
        body->mTransformation = Translation(0, 0, 3);
        aiNode* hip = new aiNode("Hip");
        hip->mTransformation = Translation(0, 5, 0);
        aiNode* knee = new aiNode("Knee");
        knee->mTransformation = Translation(0, 0.5f, 0);
        // addChildren copies the pointers, so the temporary vector may go away afterwards. The
        // nodes then belong to their parents and are deleted along with root.
        root.addChildren(2, std::vector<aiNode*>{armature, body}.data());
        armature->addChildren(1, &hip);
        hip->addChildren(1, &knee);

        Engine::SkinnedModel model;
        // Numbered against the hierarchy on purpose: the child has the lower index, so code that
        // assumes parents come first would fail.
        model.boneIndex = {{"Knee", 0}, {"Hip", 1}};
        model.boneCount = 2;
        Loaders::ReadBoneHierarchy(root, model);

        // Knee (0) has Hip (1) as its parent. Hip's parent node, Armature, is not a bone, so Hip
        // gets -1.
        EXPECT_EQ(model.parents, (std::vector<int>{1, -1}));
        ASSERT_NE(model.nodeMatrices[0], nullptr);
        EXPECT_EQ(model.nodeMatrices[0]->At(1, 3), 0.5f);
        // Hip keeps its own 5; Armature's 2 does not go into it but into the shared node matrix.
        EXPECT_EQ(model.nodeMatrices[1]->At(1, 3), 5.0f);
        EXPECT_EQ(model.nodeMatrix.At(0, 3), 1.0f);
        EXPECT_EQ(model.nodeMatrix.At(1, 3), 2.0f);
        // Body is no ancestor of a bone, yet its translation is folded in as well: x from Scene, y
        // from Armature and z from Body give (1, 2, 3).
        EXPECT_EQ(model.nodeMatrix.At(2, 3), 3.0f);
        EXPECT_EQ(model.boneMatrices.size(), 2u);
    }

    // ---- Baking ----------------------------------------------------------------

    struct Track
    {
        // Each key is a pair of tick and value, in ascending tick order.
        std::vector<std::pair<double, aiVector3D>> positions;
        std::vector<std::pair<double, aiQuaternion>> rotations;
        std::vector<std::pair<double, aiVector3D>> scalings;
    };

    // Turns a Track into an Assimp channel for the named node. The caller gets ownership and
    // passes it on to an aiAnimation, whose destructor deletes the channel and its key arrays.
    aiNodeAnim* Channel(const std::string& node, const Track& track)
    {
        auto* channel = new aiNodeAnim();
        channel->mNodeName = aiString(node);
        channel->mNumPositionKeys = static_cast<unsigned>(track.positions.size());
        channel->mPositionKeys = new aiVectorKey[track.positions.size()];
        for (std::size_t i = 0; i < track.positions.size(); ++i)
            channel->mPositionKeys[i] = aiVectorKey(track.positions[i].first, track.positions[i].second);
        channel->mNumRotationKeys = static_cast<unsigned>(track.rotations.size());
        channel->mRotationKeys = new aiQuatKey[track.rotations.size()];
        for (std::size_t i = 0; i < track.rotations.size(); ++i)
            channel->mRotationKeys[i] = aiQuatKey(track.rotations[i].first, track.rotations[i].second);
        channel->mNumScalingKeys = static_cast<unsigned>(track.scalings.size());
        channel->mScalingKeys = new aiVectorKey[track.scalings.size()];
        for (std::size_t i = 0; i < track.scalings.size(); ++i)
            channel->mScalingKeys[i] = aiVectorKey(track.scalings[i].first, track.scalings[i].second);
        return channel;
    }

    class BakeAnimationTest : public testing::Test
    {
    protected:
        // Gives the model two bones and sizes its per-bone arrays, because baking looks channels
        // up by bone name and stores samples under the bone's index.
        void SetUp() override
        {
            model.boneIndex = {{"Arm", 0}, {"Hand", 1}};
            model.boneCount = 2;
            model.ResizeBones(2);
        }

        // Fills the fixture's animation and bakes it into the fixture's model. Meant for one call
        // per test, since a second would overwrite the channel array that the animation owns.
        void Bake(const std::string& name, double duration, double ticksPerSecond, std::vector<aiNodeAnim*> channels)
        {
            animation.mName = aiString(name);
            animation.mDuration = duration;
            animation.mTicksPerSecond = ticksPerSecond;
            animation.mNumChannels = static_cast<unsigned>(channels.size());
            animation.mChannels = new aiNodeAnim*[channels.size()];
            std::copy(channels.begin(), channels.end(), animation.mChannels);
            Loaders::BakeAnimation(animation, model, captured.log);
        }

        // Assimp's constructor takes w first, so this is the rotation by nothing.
        const aiQuaternion identity{1, 0, 0, 0};
        aiAnimation animation;
        Engine::SkinnedModel model;
        CapturedLog captured;
    };

    TEST_F(BakeAnimationTest, FractionalDurationGivesOneSampleForEveryTickBelowIt)
    {
        // x moves with the tick, so each sample's position shows where it was taken.
        Bake("Walk", 24.5, 30.0,
             {Channel("Arm", {{{0, aiVector3D(0, 0, 0)}, {24.5, aiVector3D(24.5f, 0, 0)}}, {{0, identity}}, {{0, aiVector3D(1, 1, 1)}}})});

        EXPECT_EQ(model.duration, 24.5f);
        EXPECT_EQ(model.ticksPerSecond, 30.0f);
        // Ticks 0 to 24 lie below 24.5, which makes 25 samples; truncating the duration to 24
        // would lose the last one.
        ASSERT_EQ(model.samples[0].size(), 25u);
        for (std::size_t t = 0; t < 25; ++t)
        {
            EXPECT_EQ(model.samples[0][t].time.x, static_cast<float>(t));
            // The track runs from 0 to 24.5 over 24.5 ticks, so x equals the tick: at tick 7 it is
            // 7.
            EXPECT_FLOAT_EQ(model.samples[0][t].position.x, static_cast<float>(t));
        }
        EXPECT_TRUE(model.samples[1].empty()); // Hand has no channel
        EXPECT_EQ(captured.Lines(),
                  (std::vector<ImportTest::LogLine>{
                      {Loaders::kModelLogTag,
                       "Debug: found animation 'Walk' with duration and ticks per second of: (24.500000, 30.000000)"}}));
    }

    TEST_F(BakeAnimationTest, ZeroDurationGivesNoSamples)
    {
        Bake("Still", 0.0, 25.0, {Channel("Arm", {{{0, aiVector3D()}}, {{0, identity}}, {{0, aiVector3D(1, 1, 1)}}})});
        EXPECT_TRUE(model.samples[0].empty());
        // Tick 0 is not below a duration of 0, so not even a first sample is taken.
        EXPECT_TRUE(Loaders::SampleTimes(0.0f).empty());
    }

    // Found by fuzzing the model loader: a short glTF whose animation claimed
    // an enormous length kept the baking loop busy for seconds; a length past
    // 2^53 ticks never ends, since t += 1 stops changing t.
    TEST_F(BakeAnimationTest, LengthsNoAnimationHasAreBakedAsNoLength)
    {
        // Covers a finite length that is too long, one past the range where adding 1 still has an
        // effect, a negative one, infinity and NaN. NaN needs care because every ordered
        // comparison with it is false, so a plain "greater than the limit" test lets it through.
        for (const double duration : {200000.0, 1e20, -1.0, std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::quiet_NaN()})
        {
            SCOPED_TRACE(duration);
            // Model, animation and log are new for each duration, so no samples or messages carry
            // over and each animation deletes its own channel.
            Engine::SkinnedModel broken;
            broken.boneIndex = {{"Arm", 0}};
            broken.boneCount = 1;
            broken.ResizeBones(1);
            aiAnimation claimed;
            claimed.mName = aiString("Broken");
            claimed.mDuration = duration;
            claimed.mTicksPerSecond = 25.0;
            claimed.mNumChannels = 1;
            claimed.mChannels = new aiNodeAnim*[1]{
                Channel("Arm", {{{0, aiVector3D()}}, {{0, identity}}, {{0, aiVector3D(1, 1, 1)}}})};
            CapturedLog log;
            Loaders::BakeAnimation(claimed, broken, log.log);
            EXPECT_TRUE(broken.samples[0].empty());
            // The stored duration is reset to 0 along with the samples, so the two agree.
            EXPECT_EQ(broken.duration, 0.0f);
            const std::vector<std::string> messages = log.Messages(Loaders::kModelLogTag);
            // The usual "found animation" line comes first and the error second; the check is
            // fatal because messages[1] is read next.
            ASSERT_EQ(messages.size(), 2u);
            // rfind with position 0 can match at the start alone, so this is a prefix test; the
            // text after it is left unchecked.
            EXPECT_EQ(messages[1].rfind("Error: animation 'Broken' lasts ", 0), 0u) << messages[1];
        }
    }

    TEST_F(BakeAnimationTest, SingleKeysHoldAndSeveralKeysInterpolate)
    {
        // The quaternion holds half the turn, so 90 degrees becomes cos and sin of 45 degrees,
        // with w first.
        const aiQuaternion quarterTurn(std::cos(M_PI / 4), 0, 0, std::sin(M_PI / 4)); // 90 degrees about z
        Bake("Wave", 4.0, 24.0,
             {Channel("Hand", {{{0, aiVector3D(2, 3, 4)}},
                               {{0, quarterTurn}},
                               {{0, aiVector3D(1, 1, 1)}, {4, aiVector3D(3, 1, 1)}}}),
              Channel("Arm", {{{0, aiVector3D()}, {4, aiVector3D(0, 4, 0)}},
                              {{0, identity}, {4, quarterTurn}},
                              {{0, aiVector3D(2, 2, 2)}}}),
              Channel("Camera", {{{0, aiVector3D(9, 9, 9)}}, {{0, identity}}, {{0, aiVector3D(1, 1, 1)}}})});

        // Hand's channel is listed first but lands at index 1, as channels are matched by name.
        // Four ticks give samples 0 to 3; the key at tick 4 itself is never sampled.
        ASSERT_EQ(model.samples[1].size(), 4u);
        for (const Engine::BoneSample& sample : model.samples[1])
        {
            EXPECT_EQ(sample.position.x, 2.0f);
            EXPECT_EQ(sample.position.z, 4.0f);
            // Assimp's (w, x, y, z) becomes (x, y, z, w).
            EXPECT_FLOAT_EQ(sample.rotation.z, static_cast<float>(std::sin(M_PI / 4)));
            EXPECT_FLOAT_EQ(sample.rotation.w, static_cast<float>(std::cos(M_PI / 4)));
        }
        // Tick 2 is halfway between the keys at 0 and 4, so the scale is 1 + (3 - 1) * 2 / 4 = 2.
        EXPECT_FLOAT_EQ(model.samples[1][2].scale.x, 2.0f);

        ASSERT_EQ(model.samples[0].size(), 4u);
        const Engine::BoneSample& middle = model.samples[0][2];
        // Half of the way from 0 to 4 along y.
        EXPECT_FLOAT_EQ(middle.position.y, 2.0f);
        // Slerp halfway to 90 degrees about z is 45 degrees about z.
        EXPECT_NEAR(middle.rotation.z, std::sin(M_PI / 8), 1e-6);
        EXPECT_NEAR(middle.rotation.w, std::cos(M_PI / 8), 1e-6);
        // The single scaling key holds while the same bone's position and rotation move, so the
        // three tracks are evaluated independently.
        EXPECT_EQ(middle.scale.x, 2.0f);
        // The camera is not a bone: nothing was stored for it.
        EXPECT_EQ(model.samples.size(), 2u);
    }

    TEST_F(BakeAnimationTest, TrackThatEndsEarlyHoldsItsLastKey)
    {
        // Keys stop at tick 5 of 10: later samples keep the tick-5 value instead of
        // extrapolating the first segment.
        Bake("Reach", 10.0, 24.0,
             {Channel("Arm", {{{0, aiVector3D(0, 0, 0)}, {2, aiVector3D(2, 0, 0)}, {5, aiVector3D(8, 0, 0)}},
                              {{0, identity}},
                              {{0, aiVector3D(1, 1, 1)}}})});
        ASSERT_EQ(model.samples[0].size(), 10u);
        // Ticks 0 to 2 climb by 1 per tick. From 2 to 5 the slope is (8 - 2) / 3 = 2, giving 4, 6
        // and 8. After that 8 is held, where extrapolating the first segment would give 6 at tick
        // 6.
        const float expected[10] = {0, 1, 2, 4, 6, 8, 8, 8, 8, 8};
        for (std::size_t t = 0; t < 10; ++t)
            EXPECT_FLOAT_EQ(model.samples[0][t].position.x, expected[t]) << "tick " << t;
    }

    TEST(FindKeySegment, StartsAtTheFirstKeyWhoseSuccessorIsLater)
    {
        const aiVectorKey keys[] = {aiVectorKey(0, {}), aiVectorKey(2, {}), aiVectorKey(5, {})};
        EXPECT_EQ(Loaders::FindKeySegment(keys, 3, 0.0), 0u);
        EXPECT_EQ(Loaders::FindKeySegment(keys, 3, 1.999), 0u);
        // A time exactly on a key belongs to the segment that starts there, because the successor
        // has to be strictly later.
        EXPECT_EQ(Loaders::FindKeySegment(keys, 3, 2.0), 1u);
        EXPECT_EQ(Loaders::FindKeySegment(keys, 3, 4.999), 1u);
        // No key has a later successor here, so the result is 0, the same as for the first
        // segment. The caller therefore has to handle times past the end itself, as the
        // early-ending track above requires.
        EXPECT_EQ(Loaders::FindKeySegment(keys, 3, 5.0), 0u); // past the last key
        // A single key has no successor, so 0 is returned without looking for one.
        EXPECT_EQ(Loaders::FindKeySegment(keys, 1, 3.0), 0u);
    }
}
