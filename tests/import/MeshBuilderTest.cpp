// Building engine meshes from Assimp meshes: records, bounds, and faces that
// cannot become triangles.

#include "Loaders/MeshBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Engine/Models/Model.h"
#include "ImportTestSupport.h"
#include "Loaders/LoaderLog.h"

namespace
{
    // The array must come from new[], because aiFace frees it with delete[] in its destructor. The
    // face must have no array yet, or the old one would be lost.
    void SetFace(aiFace& face, std::initializer_list<unsigned> indices)
    {
        face.mNumIndices = static_cast<unsigned>(indices.size());
        face.mIndices = new unsigned[indices.size()];
        std::copy(indices.begin(), indices.end(), face.mIndices);
    }

    TEST(BuildStaticMesh, OnlyRealTrianglesBecomeRecords)
    {
        // Four vertices; a triangle, a line (kept by triangulation) and a face
        // naming a vertex that does not exist.
        aiMesh source;
        source.mNumVertices = 4;
        // The destructor of aiMesh frees these arrays as well, so the test has no cleanup of its
        // own.
        source.mVertices = new aiVector3D[4]{{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {-3, 0, 5}};
        source.mTextureCoords[0] = new aiVector3D[4]{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        source.mNumUVComponents[0] = 2;
        source.mMaterialIndex = 2;
        source.mNumFaces = 3;
        source.mFaces = new aiFace[3];
        SetFace(source.mFaces[0], {0, 1, 2});
        SetFace(source.mFaces[1], {2, 3});
        // Index 9 is out of range for four vertices, so the face must be dropped before it is used
        // to read a position.
        SetFace(source.mFaces[2], {0, 2, 9});

        Engine::Model owner;
        ImportTest::CapturedLog captured;
        const auto mesh = Loaders::BuildStaticMesh(source, owner, captured.log);

        // One triangle of the three faces remains. This is an ASSERT because records[0] is read
        // next.
        ASSERT_EQ(mesh->vertexCount, 3u);
        EXPECT_EQ(mesh->model, &owner);
        const Engine::TriangleRecord& record = mesh->records[0];
        EXPECT_EQ(record.positions[2].y, 2.0f);
        EXPECT_EQ(record.positions[2].w, 1.0f);
        EXPECT_EQ(record.normals[0].z, 0.0f); // the mesh has no normals: zero
        EXPECT_EQ(record.texCoords[1].x, 1.0f);
        // The material index 2 is stored as raw bits in a float, so it has to be read back with
        // BitsToIndex, not compared with 2.0.
        EXPECT_EQ(Engine::BitsToIndex(record.texCoords[1].z), 2u);
        EXPECT_EQ(record.texCoords[1].w, 0.0f);
        // Bounds cover every vertex, used or not.
        EXPECT_EQ(mesh->boundsMin.x, -3.0f);
        // Both extremes come from vertex 3, (-3, 0, 5), which only the dropped line uses.
        EXPECT_EQ(mesh->boundsMax.z, 5.0f);
        EXPECT_EQ(captured.Messages(Loaders::kModelLogTag),
                  (std::vector<std::string>{"Initialized mesh with 3 vertices"}));
    }

    TEST(BuildStaticMesh, EmptyMeshKeepsInvertedBounds)
    {
        aiMesh source;
        Engine::Model owner;
        ImportTest::CapturedLog captured;
        const auto mesh = Loaders::BuildStaticMesh(source, owner, captured.log);
        EXPECT_EQ(mesh->vertexCount, 0u);
        // A minimum above the maximum is the neutral start for growing bounds: any first vertex
        // would replace both.
        EXPECT_EQ(mesh->boundsMin.x, std::numeric_limits<float>::infinity());
        EXPECT_EQ(mesh->boundsMax.y, -std::numeric_limits<float>::infinity());
        EXPECT_EQ(mesh->boundsMax.w, 1.0f);
    }
}
