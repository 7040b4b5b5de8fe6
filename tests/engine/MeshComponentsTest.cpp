/*
 * Covers the components that hold counted references to entries of a ResourceManager. Construction
 * takes a reference, destruction gives it back, and FromString swaps one entry for another by
 * name, using the same two-line text that ToString writes. The playback tests build a one-bone
 * animation by hand, drive SkinningComponent::Update with small time steps, and check both the
 * resulting time and the vertex positions written into the mesh records.
 */
#include <gtest/gtest.h>

#include "Engine/Components/MaterialComponent.h"
#include "Engine/Components/MeshComponent.h"
#include "Engine/Components/SkinningComponent.h"
#include "Engine/Models/SkinnedModel.h"

using namespace Engine;

TEST(MeshComponent, CountsItsEntryAndGivesItBack)
{
    ResourceManager<Mesh> meshes;
    Mesh* mesh = meshes.Add("level_floor", new Mesh(1, nullptr, nullptr));
    {
        MeshComponent component(mesh, &meshes);
        ASSERT_NE(nullptr, component.mesh);
        EXPECT_EQ(mesh, component.GetMesh());
        // One reference comes from Add and one from the component. Find does not count, so it can
        // be used to inspect an entry, unlike Get and FindByResource.
        EXPECT_EQ(2, meshes.Find("level_floor")->refCount);
    }
    EXPECT_EQ(1, meshes.Find("level_floor")->refCount);

    // This mesh lives on the stack and was never added, so the component must end up empty rather
    // than hold a pointer the manager does not know.
    Mesh stranger(1, nullptr, nullptr);
    MeshComponent unregistered(&stranger, &meshes);
    EXPECT_EQ(nullptr, unregistered.mesh);
    MeshComponent empty(nullptr, &meshes);
    EXPECT_EQ(nullptr, empty.mesh);
}

TEST(MeshComponent, TextFormNamesTheMesh)
{
    // The manager is declared before the component, so it is destroyed after it and is still there
    // when the component gives its reference back.
    ResourceManager<Mesh> meshes;
    Mesh* a = meshes.Add("a", new Mesh(1, nullptr, nullptr));
    meshes.Add("b", new Mesh(1, nullptr, nullptr));
    MeshComponent component(a, &meshes);
    EXPECT_EQ("MeshComponent\na\n", component.ToString());

    component.FromString("MeshComponent\nb\n");
    EXPECT_EQ("MeshComponent\nb\n", component.ToString());
    EXPECT_EQ(1, meshes.Find("a")->refCount); // the old reference was given back
    EXPECT_EQ(2, meshes.Find("b")->refCount);

    // An unknown name is no error: the component becomes empty, and its text keeps a blank second
    // line.
    component.FromString("MeshComponent\nmissing\n");
    EXPECT_EQ(nullptr, component.mesh);
    EXPECT_EQ("MeshComponent\n\n", component.ToString());
}

TEST(MaterialComponent, EveryComponentHoldsItsOwnTextureReference)
{
    // Many entities share one model's texture entry (64 projectiles do): the
    // entry must outlive all of them and the model.
    ResourceManager<Texture> textures;
    Texture* texture = textures.Add("fireball.png", new Texture);
    // FindByResource takes a reference of its own, so the entry stands at 2 before any component
    // exists. The two components below raise it to 4.
    ResourceEntry<Texture>* modelEntry = textures.FindByResource(texture);
    {
        MaterialComponent first(&textures, modelEntry);
        MaterialComponent second(&textures, modelEntry);
        EXPECT_EQ(4, modelEntry->refCount);
        EXPECT_EQ("MaterialComponent\nfireball.png\n", first.ToString());
    }
    EXPECT_EQ(2, modelEntry->refCount);

    MaterialComponent none(&textures, nullptr);
    EXPECT_EQ("MaterialComponent\n\n", none.ToString());
    // A component that started without an entry can still load one, because it looks the name up
    // in the manager it was given.
    none.FromString("MaterialComponent\nfireball.png\n");
    EXPECT_EQ(modelEntry, none.texture);
}

namespace
{
    // A one-bone model whose bone moves along x by one unit per tick.
    struct PlaybackFixture : testing::Test
    {
        // Members are destroyed in reverse order, so the manager has to come first: the model
        // gives its meshes back to it on destruction.
        ResourceManager<Mesh> meshes;
        SkinnedModel model{"demon", &meshes, nullptr};
        SkinnedMesh* mesh = nullptr;
        std::unique_ptr<SkinningComponent> playback;

        void SetUp() override
        {
            model.ResizeBones(1);
            model.parents[0] = -1;
            model.duration = 123.0f;
            model.ticksPerSecond = 30.0f;
            // Ticks 0 to 122 each get a sample whose x equals its tick, so the bone's position
            // tells which time was sampled.
            for (int t = 0; t < 123; ++t)
            {
                BoneSample sample{};
                sample.position = {static_cast<float>(t), 0, 0, 1};
                sample.rotation = {0, 0, 0, 1};
                sample.time = {static_cast<float>(t), 0, 0, 0};
                model.samples[0].push_back(sample);
            }

            mesh = new SkinnedMesh(1, &model);
            mesh->vertexTotal = 3;
            mesh->vertices.reset(new ImportVertex[3]());
            for (int i = 0; i < 3; ++i)
            {
                // Full weight on the first influence ties each vertex to the one bone; -1 marks
                // the other three slots as unused.
                mesh->vertices[i].boneWeights[0] = 1.0f;
                mesh->vertices[i].boneIndices[1] = mesh->vertices[i].boneIndices[2] = mesh->vertices[i].boneIndices[3] = -1;
            }
            mesh->indexCount = 3;
            mesh->indices.reset(new uint32_t[3]{0, 1, 2});
            meshes.Add("demon_body", mesh);
            model.meshList.push_back(mesh);

            playback = std::make_unique<SkinningComponent>(mesh, &meshes);
            // Each clip is a first tick, a last tick and whether it loops.
            playback->clips = {{0, 31, true}, {32, 72, true}, {73, 100, false}, {101, 122, false}};
        }

        // Gives the component's mesh reference back while the model and the manager still exist.
        void TearDown() override { playback.reset(); }
    };
}

TEST_F(PlaybackFixture, TimeAdvancesInTicksAndReskinsTheMesh)
{
    playback->speed = 2.0f;
    playback->Update(0.1f); // 0.1 s * 30 ticks/s * 2
    EXPECT_FLOAT_EQ(6.0f, playback->time);
    EXPECT_NEAR(0.06f, mesh->records[0].positions[0].x, 1e-5f); // 6 units under the 0.01 root scale
    EXPECT_EQ("SkinningComponent\ndemon_body\n", playback->ToString());
}

TEST_F(PlaybackFixture, LoopingClipWrapsToItsStart)
{
    playback->currentClip = 1;
    playback->time = 72.0f;
    // The step is 0.1 tick. Passing the end at 72 restarts at exactly 32, not at 32.1: the
    // overshoot is dropped.
    playback->Update(0.1f / 30.0f); // 72.1
    EXPECT_FLOAT_EQ(32.0f, playback->time);
}

TEST_F(PlaybackFixture, NonLoopingClipHoldsItsEnd)
{
    playback->currentClip = 2;
    playback->time = 99.95f;
    // 99.95 + 0.1 would be 100.05, so time is held at 100. The mesh must be skinned with the held
    // time: x = 100 * 0.01 = 1.
    playback->Update(0.1f / 30.0f);
    EXPECT_FLOAT_EQ(100.0f, playback->time);
    EXPECT_NEAR(1.0f, mesh->records[0].positions[0].x, 1e-5f);
}

TEST_F(PlaybackFixture, WithoutAClipTimeWrapsAtTheDuration)
{
    // With no clips the whole animation plays, and time returns to 0 on reaching the duration of
    // 123.
    playback->clips.clear();
    playback->time = 122.5f;
    playback->Update(0.4f / 30.0f); // 122.9: still inside
    EXPECT_NEAR(122.9f, playback->time, 1e-4f);
    playback->Update(0.1f / 30.0f); // reaches 123
    EXPECT_EQ(0.0f, playback->time);
}

TEST_F(PlaybackFixture, CountsItsMeshEntry)
{
    // The reference from Add is the one the model returns through meshList; the second is the
    // component's.
    EXPECT_EQ(2, meshes.Find("demon_body")->refCount);
    playback.reset();
    EXPECT_EQ(1, meshes.Find("demon_body")->refCount);
}
