/*
 * Checks how vertices are blended by bone matrices into triangle records, and how a skinned model
 * turns samples, node matrices and parent links into those bone matrices. The skinning cases fill
 * a one-triangle mesh, set the two bone matrices by hand, call Skin and read the records or
 * bounds. The model cases use no mesh: they size the bones first, fill the per-bone data, call
 * Evaluate with a time and read boneMatrices. Both halves treat points as columns, so a
 * translation sits in the last column.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Engine/Meshes/SkinnedMesh.h"
#include "Engine/Models/SkinnedModel.h"

using namespace Engine;

namespace
{
    // Bone matrices follow the model file: translation in [0..2][3].
    Matrix4 ColumnTranslation(float x, float y, float z)
    {
        Matrix4 m = IdentityMatrix();
        m.At(0, 3) = x;
        m.At(1, 3) = y;
        m.At(2, 3) = z;
        return m;
    }

    // Every slot index ends up as -1, because 0 is a valid bone index and could not mark an empty
    // slot. A case switches a slot on by setting its weight and index together.
    ImportVertex MakeVertex(float x, float y, float z)
    {
        ImportVertex v{};
        v.position[0] = x;
        v.position[1] = y;
        v.position[2] = z;
        v.normal[2] = 1.0f;
        v.tangent[0] = 1.0f;
        v.bitangent[1] = 1.0f;
        v.u = 0.25f;
        v.v = 0.75f;
        v.materialIndex = 3;
        for (int k = 0; k < 4; ++k)
            v.boneIndices[k] = -1;
        return v;
    }

    // One triangle over three vertices with the given bone slots.
    struct SkinFixture : testing::Test
    {
        // Must be declared before the mesh, which takes its address: members are built in this
        // order and destroyed in reverse, so the pointer stays good for the mesh's whole life.
        SkinnedModel model;
        SkinnedMesh mesh{1, &model};

        void SetUp() override
        {
            model.ResizeBones(2);
            // One bone only moves and the other only scales, so a wrong result shows which bone
            // went astray. Skin reads these matrices as they stand; Evaluate is not needed first.
            model.boneMatrices[0] = ColumnTranslation(10, 20, 30);
            model.boneMatrices[1] = DiagonalMatrix(2, 2, 2, 1);

            mesh.vertexTotal = 3;
            // The raw arrays carry no length, so vertexTotal and indexCount must be kept equal to
            // the sizes allocated here.
            mesh.vertices.reset(new ImportVertex[3]{MakeVertex(1, 2, 3), MakeVertex(4, 5, 6), MakeVertex(-1, 0, 8)});
            mesh.indexCount = 3;
            mesh.indices.reset(new uint32_t[3]{0, 1, 2});
        }
    };
}

TEST_F(SkinFixture, TwoBoneBlendOfTranslationAndScale)
{
    ImportVertex& v = mesh.vertices[0];
    v.boneWeights[0] = 0.5f;
    v.boneIndices[0] = 0;
    v.boneWeights[1] = 0.5f;
    v.boneIndices[1] = 1;
    mesh.Skin(model);

    // Bone 0 moves (1, 2, 3) to (11, 22, 33) and bone 1 scales it to (2, 4, 6); half of each adds
    // up to (6.5, 13, 19.5). The normal takes no translation: 0.5 * 1 + 0.5 * 2 = 1.5.
    const TriangleRecord& r = mesh.records[0];
    EXPECT_FLOAT_EQ(6.5f, r.positions[0].x);
    EXPECT_FLOAT_EQ(13.0f, r.positions[0].y);
    EXPECT_FLOAT_EQ(19.5f, r.positions[0].z);
    EXPECT_EQ(1.0f, r.positions[0].w);
    EXPECT_FLOAT_EQ(1.5f, r.normals[0].z); // not renormalised
    EXPECT_EQ(0.0f, r.normals[0].w);
}

// Slot 0 of vertex 1 is empty, so there is nothing to sum; a plain weighted sum would collapse the
// vertex to the origin.
TEST_F(SkinFixture, VertexWithoutBonesKeepsPositionAndNormal)
{
    mesh.Skin(model);
    const TriangleRecord& r = mesh.records[0];
    EXPECT_EQ(4.0f, r.positions[1].x);
    EXPECT_EQ(5.0f, r.positions[1].y);
    EXPECT_EQ(6.0f, r.positions[1].z);
    EXPECT_EQ(1.0f, r.normals[1].z);
    // Tangent frame and texture group are copied through.
    EXPECT_EQ(1.0f, r.tangents[1].x);
    EXPECT_EQ(1.0f, r.bitangents[1].y);
    EXPECT_EQ(0.25f, r.texCoords[1].x);
    EXPECT_EQ(0.75f, r.texCoords[1].y);
    // The material index travels in a float component as raw bits, so it has to be read back as
    // bits and not converted as a number.
    EXPECT_EQ(3u, BitsToIndex(r.texCoords[1].z));
}

// Dividing by the weight sum would give x = 9 here instead of 4.5, so weights that do not add up
// to 1 shrink the vertex.
TEST_F(SkinFixture, SingleHalfWeightIsNotRenormalised)
{
    ImportVertex& v = mesh.vertices[2];
    v.boneWeights[0] = 0.5f;
    v.boneIndices[0] = 0;
    mesh.Skin(model);
    // 0.5 * (p + t) = (-1 + 10, 0 + 20, 8 + 30) / 2
    const TriangleRecord& r = mesh.records[0];
    EXPECT_FLOAT_EQ(4.5f, r.positions[2].x);
    EXPECT_FLOAT_EQ(10.0f, r.positions[2].y);
    EXPECT_FLOAT_EQ(19.0f, r.positions[2].z);
    EXPECT_FLOAT_EQ(0.5f, r.normals[2].z);
}

// Slot 0 alone gives x = 2 * 1 = 2. Slot 1 is empty and ends the blend; if slot 2 were still read,
// bone 0 would add 11 and x would be 13.
TEST_F(SkinFixture, BlendStopsAtFirstEmptySlot)
{
    ImportVertex& v = mesh.vertices[0];
    v.boneWeights[0] = 1.0f;
    v.boneIndices[0] = 1;
    v.boneWeights[2] = 1.0f; // after an empty slot: ignored
    v.boneIndices[2] = 0;
    mesh.Skin(model);
    EXPECT_FLOAT_EQ(2.0f, mesh.records[0].positions[0].x);
}

TEST_F(SkinFixture, BoundsStayThoseOfTheBindPose)
{
    for (int i = 0; i < 3; ++i)
    {
        mesh.vertices[i].boneWeights[0] = 1.0f;
        mesh.vertices[i].boneIndices[0] = 0;
    }
    // The skinned x values run from 999 to 1004 while the box keeps -1 to 4, so the bounds cannot
    // be relied on to enclose the animated triangle.
    model.boneMatrices[0] = ColumnTranslation(1000, 1000, 1000);
    mesh.Skin(model);
    EXPECT_EQ(-1.0f, mesh.boundsMin.x);
    EXPECT_EQ(0.0f, mesh.boundsMin.y);
    EXPECT_EQ(3.0f, mesh.boundsMin.z);
    EXPECT_EQ(4.0f, mesh.boundsMax.x);
    EXPECT_EQ(5.0f, mesh.boundsMax.y);
    EXPECT_EQ(8.0f, mesh.boundsMax.z);
    EXPECT_EQ(1.0f, mesh.boundsMax.w);
    EXPECT_FLOAT_EQ(1001.0f, mesh.records[0].positions[0].x);
}

namespace
{
    // The time sits in the x component of a four-component field, and the unit scale keeps scaling
    // out of the expected values.
    BoneSample Sample(float time, Vector4 position, Quaternion rotation)
    {
        BoneSample s;
        s.position = position;
        s.rotation = rotation;
        s.scale = {1, 1, 1, 1};
        s.time = {time, 0, 0, 0};
        return s;
    }

    const Quaternion identity{0, 0, 0, 1};

    // The final matrix without the root's 0.01 scale.
    float Unscaled(const SkinnedModel& model, int bone, int r, int c) { return model.boneMatrices[bone].At(r, c) / 0.01f; }
}

// Time 0.5 lies midway between the samples at 0 and 1. At the exact middle a normalised linear
// blend and a spherical one agree, so this case does not tell them apart.
TEST(SkinnedModel, HalfwayBetween0And45DegreesIs22AndAHalf)
{
    SkinnedModel model;
    model.ResizeBones(1);
    model.parents[0] = -1;
    model.offsetMatrices.push_back(std::make_unique<Matrix4>(IdentityMatrix()));
    model.duration = 2.0f;
    model.samples[0] = {Sample(0, {}, identity),
                        Sample(1, {}, AxisAngle({0, 0, 1, 0}, static_cast<float>(M_PI / 4)))};
    model.Evaluate(0.5f);

    float angle = static_cast<float>(M_PI / 8);
    // Column 0 is where the x axis goes, (cos, sin). A transposed matrix would swap the signs of
    // the two sines and fail here.
    EXPECT_NEAR(std::cos(angle), Unscaled(model, 0, 0, 0), 1e-5f);
    EXPECT_NEAR(std::sin(angle), Unscaled(model, 0, 1, 0), 1e-5f);
    EXPECT_NEAR(-std::sin(angle), Unscaled(model, 0, 0, 1), 1e-5f);
    EXPECT_EQ(1.0f, model.boneMatrices[0].At(3, 3));
    EXPECT_EQ(DiagonalMatrix(0.01f, 0.01f, 0.01f, 1.0f), model.rootMatrix);
}

TEST(SkinnedModel, PositionsInterpolateIntoTheLastColumn)
{
    SkinnedModel model;
    model.ResizeBones(1);
    model.parents[0] = -1;
    model.duration = 3.0f;
    model.samples[0] = {Sample(0, {0, 0, 0, 1}, identity), Sample(1, {10, 0, 0, 1}, identity),
                        Sample(2, {20, 0, 0, 1}, identity)};

    // 1.25 falls a quarter of the way from sample 1 to sample 2: 10 + 0.25 * (20 - 10) = 12.5.
    model.Evaluate(1.25f);
    EXPECT_NEAR(12.5f, Unscaled(model, 0, 0, 3), 1e-4f);
    EXPECT_EQ(0.0f, model.boneMatrices[0].At(3, 0));

    // Beyond duration - 1: the last sample, no wrap-around to sample 0.
    model.Evaluate(57.0f);
    EXPECT_NEAR(20.0f, Unscaled(model, 0, 0, 3), 1e-4f);
    model.Evaluate(-4.0f);
    EXPECT_NEAR(0.0f, Unscaled(model, 0, 0, 3), 1e-4f);
}

TEST(SkinnedModel, SingleSampleIsHeldWithoutDividingByZero)
{
    SkinnedModel model;
    model.ResizeBones(1);
    model.parents[0] = -1;
    model.duration = 1.0f;
    model.samples[0] = {Sample(0, {3, 4, 5, 1}, AxisAngle({0, 0, 1, 0}, 0.5f))};
    model.Evaluate(0.0f);
    EXPECT_NEAR(3.0f, Unscaled(model, 0, 0, 3), 1e-4f);
    EXPECT_NEAR(std::sin(0.5f), Unscaled(model, 0, 1, 0), 1e-5f);
    // The two checks above look at single cells; this loop also catches a NaN or infinity in the
    // rest of the matrix.
    for (float v : model.boneMatrices[0].m)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(SkinnedModel, BoneWithoutSamplesUsesItsNodeMatrix)
{
    SkinnedModel model;
    model.ResizeBones(2);
    model.parents = {-1, 0};
    model.duration = 10.0f;
    model.nodeMatrices[0] = std::make_unique<Matrix4>(ColumnTranslation(1, 2, 3));
    model.nodeMatrices[1] = std::make_unique<Matrix4>(ColumnTranslation(0, 0, 7));
    model.samples[1] = {}; // neither bone has samples
    model.Evaluate(4.0f);
    // The child's matrix is composed onto its parent's: (1, 2, 3) + (0, 0, 7) = (1, 2, 10).
    EXPECT_NEAR(1.0f, Unscaled(model, 1, 0, 3), 1e-4f);
    EXPECT_NEAR(2.0f, Unscaled(model, 1, 1, 3), 1e-4f);
    EXPECT_NEAR(10.0f, Unscaled(model, 1, 2, 3), 1e-4f);
}

TEST(SkinnedModel, ChildComposesParentThenLocalThenOffset)
{
    SkinnedModel model;
    model.ResizeBones(2);
    model.duration = 1.0f;
    model.nodeMatrix = DiagonalMatrix(2, 2, 2, 1);
    // The parent has the higher index: it must still be composed first.
    model.parents = {1, -1};
    model.samples[0] = {Sample(0, {0, 1, 0, 1}, identity)};
    model.samples[1] = {Sample(0, {1, 0, 0, 1}, identity)};
    // Offsets are matched to bones by index, so the order of these pushes is the order of the
    // bones.
    model.offsetMatrices.push_back(std::make_unique<Matrix4>(ColumnTranslation(0, 0, 5)));
    model.offsetMatrices.push_back(std::make_unique<Matrix4>(IdentityMatrix()));
    model.Evaluate(0.0f);

    // B1 = node * L1, B0 = B1 * L0; final = root * B0 * offset0.
    Vector4 p = TransformPointColumn(model.boneMatrices[0], {0, 0, 0, 1});
    // Read from right to left, the origin goes to (0, 0, 5) by the offset, (0, 1, 5) by L0, (1, 1,
    // 5) by L1 and (2, 2, 10) by the node scale; the root's 0.01 leaves (0.02, 0.02, 0.10).
    EXPECT_NEAR(0.02f, p.x, 1e-6f);
    EXPECT_NEAR(0.02f, p.y, 1e-6f);
    EXPECT_NEAR(0.10f, p.z, 1e-6f);
    Vector4 q = TransformPointColumn(model.boneMatrices[1], {0, 0, 0, 1});
    EXPECT_NEAR(0.02f, q.x, 1e-6f);
    // The child's own step along y must not leak into its parent.
    EXPECT_NEAR(0.0f, q.y, 1e-6f);
}
