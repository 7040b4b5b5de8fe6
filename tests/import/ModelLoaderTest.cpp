// Model import from the FBX fixtures: names, counts, textures, skeletons and
// log lines, repeated imports, and files that must fail cleanly.

#include "Loaders/BoundedImport.h"
#include "Loaders/ModelLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/Meshes/SkinnedMesh.h"
#include "Engine/Models/SkinnedModel.h"
#include "ImportTestSupport.h"
#include "Loaders/LoaderLog.h"
#include "../support/CapturedStdout.h"

namespace
{
    using ImportTest::CapturedLog;
    using ImportTest::FixturePath;
    using ImportTest::LogLine;
    using ImportTest::ScratchDirectory;
    using Loaders::kModelLogTag;
    using Loaders::kTextureLogTag;
    using Lines = std::vector<LogLine>;
    using TextureEntry = Engine::ResourceEntry<Engine::Texture>;

    // Imports real files through a ModelLoader and checks three results together: the returned
    // model, the contents of the three resource managers and the exact log lines. Google Test
    // builds a new fixture object per test, so managers and log start empty and counts can be
    // compared with absolute numbers. Load drives the import, TextureEntries reads the textures
    // back mesh by mesh, and ExpectNothingRegistered closes the failure tests. Two derived
    // fixtures build on this one: one takes unreadable file contents as its parameter, the other
    // puts a copy of a model in a scratch directory where its texture is absent or unusable.
    class ModelLoaderTest : public testing::Test
    {
    protected:
        // Ownership of the result depends on the path. The models manager owns the first model
        // loaded from a path, so the pointer must not be deleted; a later load of the same path
        // returns a model that the caller must delete.
        Engine::Model* Load(const std::string& path, const std::string& root = "", bool preTransform = false)
        {
            return loader.LoadModel(path, root, preTransform);
        }

        // Every mesh's single texture entry.
        static std::vector<TextureEntry*> TextureEntries(const Engine::Model& model)
        {
            std::vector<TextureEntry*> entries;
            for (const auto& list : model.meshTextures)
            {
                // EXPECT and not ASSERT, since Google Test's fatal assertions need a function
                // returning void.
                EXPECT_EQ(list.size(), 1u);
                // An empty list yields a null entry instead of being skipped, so entry i still
                // belongs to mesh i and callers can test it for null.
                entries.push_back(list.empty() ? nullptr : list.front());
            }
            return entries;
        }

        // A failed import must leave no partial result behind, such as a texture registered before
        // the model was given up.
        void ExpectNothingRegistered()
        {
            EXPECT_EQ(models.Count(), 0u);
            EXPECT_EQ(meshes.Count(), 0u);
            EXPECT_EQ(textures.Count(), 0u);
        }

        // Declared first, so destroyed last: the loader is given the address of this log.
        CapturedLog captured;
        // Declared so that models go first: they release meshes and textures.
        Engine::ResourceManager<Engine::Texture> textures;
        Engine::ResourceManager<Engine::Mesh> meshes;
        Engine::ResourceManager<Engine::Model> models;
        // Takes the addresses of the members above, so it has to follow them. Destruction runs in
        // reverse order: loader, models, meshes, textures.
        Loaders::ModelLoader loader{&captured.log, &models, &meshes, &textures};
    };

    TEST_F(ModelLoaderTest, StaticImportNamesCountsAndLogLines)
    {
        const std::string path = FixturePath("static_textured.fbx");
        Engine::Model* model = Load(path);
        ASSERT_NE(model, nullptr);

        EXPECT_FALSE(model->skinned);
        EXPECT_EQ(model->name, "static_textured");
        ASSERT_EQ(model->meshList.size(), 1u);
        const Engine::Mesh& crate = *model->meshList[0];
        EXPECT_EQ(crate.name, "static_textured_Crate");
        // 12 triangles of a cube with 3 corners each: 36 vertices, none shared between triangles.
        EXPECT_EQ(crate.vertexCount, 36u);
        EXPECT_EQ(crate.model, model);
        EXPECT_EQ(crate.boundsMin.x, -1.0f);
        EXPECT_EQ(crate.boundsMax.z, 1.0f);
        EXPECT_EQ(crate.boundsMax.w, 1.0f);
        // Compares addresses: the manager must hold the very mesh the model points to, not an
        // equal copy. Meshes are looked up by their prefixed name, models by the full file path.
        EXPECT_EQ(meshes.Find("static_textured_Crate")->resource.get(), &crate);
        EXPECT_EQ(models.Find(path)->resource.get(), model);

        // Records: positions inside the cube with w = 1, unit normals, material 0 bits.
        for (std::uint64_t t = 0; t < crate.TriangleCount(); ++t)
            for (int k = 0; k < 3; ++k)
            {
                const Engine::TriangleRecord& record = crate.records[t];
                // Corners of a cube from -1 to 1 have x at exactly -1 or 1, both exact in a float,
                // so no tolerance is needed.
                EXPECT_EQ(std::fabs(record.positions[k].x), 1.0f);
                EXPECT_EQ(record.positions[k].w, 1.0f);
                EXPECT_NEAR(Engine::Length3(record.normals[k]), 1.0f, 1e-5f);
                // A w of 0 marks a direction, which a translation leaves unchanged; positions
                // carry 1.
                EXPECT_EQ(record.normals[k].w, 0.0f);
                // The material index travels as raw bits in the z of the texture coordinate, so it
                // has to be read back with BitsToIndex and not as a float value.
                EXPECT_EQ(Engine::BitsToIndex(record.texCoords[k].z), 0u);
            }

        const std::string texturePath = FixturePath("crate.png");
        const std::vector<TextureEntry*> entries = TextureEntries(*model);
        ASSERT_NE(entries[0], nullptr);
        // The first entry of an empty manager gets id 0.
        EXPECT_EQ(entries[0]->id, 0);
        EXPECT_EQ(entries[0]->name, texturePath);
        EXPECT_EQ(entries[0]->resource->name, texturePath);
        // The 8 x 8 image gives levels of 8, 4 and 2 pixels a side; the chain stops before 1 x 1.
        EXPECT_EQ(entries[0]->resource->levelCount, 3u);

        // The order is part of the check: textures are read before the model line appears. The 3
        // channels describe the file as stored, before conversion to RGBA.
        EXPECT_EQ(captured.Lines(), (Lines{{kModelLogTag, "Importing file: " + path},
                                           {kTextureLogTag, "Importing file: " + texturePath},
                                           {kTextureLogTag, "Info: Width = 8 Height = 8 Channels = 3 Bytes Per Pixel = 3"},
                                           {kTextureLogTag, "Building standard mipmaps..."},
                                           {kModelLogTag, "Info: Loading Model 'static_textured'..."},
                                           {kModelLogTag, "Initialized mesh with 36 vertices"},
                                           {kModelLogTag, "static_textured_Crate"},
                                           {kModelLogTag, "Model initialized!"}}));
        // The loader can be used again, so material textures of one import must not remain for the
        // next.
        EXPECT_TRUE(loader.materialTextures.empty());
    }

    TEST_F(ModelLoaderTest, SkinnedImportBonesAnimationAndLogLines)
    {
        const std::string path = FixturePath("skinned.fbx");
        Engine::Model* loaded = Load(path);
        ASSERT_NE(loaded, nullptr);
        ASSERT_TRUE(loaded->skinned);
        // The cast is unchecked and valid only for a skinned model, hence the ASSERT on the flag
        // just before it.
        auto& model = static_cast<Engine::SkinnedModel&>(*loaded);

        EXPECT_EQ(model.name, "skinned");
        ASSERT_EQ(model.meshList.size(), 1u);
        auto& column = static_cast<Engine::SkinnedMesh&>(*model.meshList[0]);
        EXPECT_EQ(column.name, "skinned_Column");
        // 20 triangles with 3 corners each.
        EXPECT_EQ(column.vertexCount, 60u);
        EXPECT_EQ(column.indexCount, 60u);

        // Skeleton: Root (0) above Tip (1).
        ASSERT_EQ(model.boneCount, 2u);
        EXPECT_EQ(model.boneIndex.at("Root"), 0u);
        EXPECT_EQ(model.boneIndex.at("Tip"), 1u);
        // Entries are bone indices, with -1 for a bone that has no parent. The parent comes before
        // its child here.
        EXPECT_EQ(model.parents, (std::vector<int>{-1, 0}));
        ASSERT_EQ(model.offsetMatrices.size(), 2u);
        ASSERT_NE(model.nodeMatrices[1], nullptr);
        // Row 1, column 3 is the y translation when points are column vectors.
        EXPECT_FLOAT_EQ(model.nodeMatrices[1]->At(1, 3), 1.0f); // Tip sits 1 up its parent

        // Weights as painted: ring 0 on Root, ring 1 shared, ring 2 on Tip.
        for (std::uint32_t i = 0; i < column.vertexTotal; ++i)
        {
            const Engine::ImportVertex& v = column.vertices[i];
            // The ring number is the vertex's z, rounded so that a small float error cannot move
            // it to another ring.
            const int ring = static_cast<int>(std::lround(v.position[2]));
            SCOPED_TRACE("ring " + std::to_string(ring));
            if (ring == 1)
            {
                EXPECT_FLOAT_EQ(v.boneWeights[0], 0.5f);
                EXPECT_FLOAT_EQ(v.boneWeights[1], 0.5f);
                // With two bones and -1 for an unused slot, a sum of 1 can only come from 0 and 1.
                EXPECT_EQ(v.boneIndices[0] + v.boneIndices[1], 1); // bones 0 and 1, either order
            }
            else
            {
                EXPECT_FLOAT_EQ(v.boneWeights[0], 1.0f);
                // Ring 0 gives 0 / 2 = 0, Root; ring 2 gives 2 / 2 = 1, Tip.
                EXPECT_EQ(v.boneIndices[0], ring / 2);
                // -1 marks an unused influence slot, so code that looks up a bone must not use it
                // as an index.
                EXPECT_EQ(v.boneIndices[1], -1);
            }
        }

        // Animation: frames 0..20 at 24 fps bake to ticks 0..19.
        EXPECT_EQ(model.duration, 20.0f);
        // Duration is counted in ticks, so the clip lasts 20 / 24, about 0.83 seconds.
        EXPECT_EQ(model.ticksPerSecond, 24.0f);
        // One sample per tick; the end tick 20 has no sample of its own.
        ASSERT_EQ(model.samples[1].size(), 20u);
        for (std::size_t t = 0; t < 20; ++t)
            EXPECT_EQ(model.samples[1][t].time.x, static_cast<float>(t));
        // Tip turns 90 degrees about x over 20 frames, eased symmetrically: 45 at tick 10.
        const Engine::Quaternion half = model.samples[1][10].rotation;
        // A turn by an angle about x has x = sin(angle / 2) and w = cos(angle / 2). For 45 degrees
        // that is sin and cos of pi / 8, about 0.383 and 0.924. The absolute values are compared
        // because a quaternion and its negative are the same rotation.
        EXPECT_NEAR(std::fabs(half.x), std::sin(M_PI / 8), 1e-4);
        EXPECT_NEAR(std::fabs(half.w), std::cos(M_PI / 8), 1e-4);
        // Root rises by 0.5 along its parent's z: 0.25 at tick 10.
        EXPECT_NEAR(model.samples[0][10].position.z, 0.25f, 1e-4f);

        // Time 0 is the rest pose, so every bone maps the bind pose the same way,
        // and the skinned records are that map applied to the vertices.
        for (int e = 0; e < 16; ++e)
            EXPECT_NEAR(model.boneMatrices[0].m[e], model.boneMatrices[1].m[e], 1e-5f) << "element " << e;
        for (std::uint32_t t = 0; t < column.indexCount / 3; ++t)
            for (int k = 0; k < 3; ++k)
            {
                // Records are stored per triangle, so corner k of triangle t comes from index 3 *
                // t + k: triangle 2, corner 1 reads index 7.
                const float* p = column.vertices[column.indices[3 * t + k]].position;
                // Bone 0 alone is enough for vertices of both bones: the two matrices were just
                // found equal, and weights that add up to 1 blend equal matrices into the same
                // one, as in 0.5 M + 0.5 M = M.
                const Engine::Vector4 expected =
                    Engine::TransformPointColumn(model.boneMatrices[0], {p[0], p[1], p[2], 1.0f});
                EXPECT_NEAR(column.records[t].positions[k].x, expected.x, 1e-5f);
                EXPECT_NEAR(column.records[t].positions[k].y, expected.y, 1e-5f);
                EXPECT_NEAR(column.records[t].positions[k].z, expected.z, 1e-5f);
            }

        const std::string texturePath = FixturePath("skin.tga");
        // This image has alpha, so the coverage-keeping mipmap path runs. The target 0.002930 is
        // 12 / 4096. A 4 x 4 image has one level below the base, hence a single variance line and
        // a single scale line.
        EXPECT_EQ(captured.Lines(),
                  (Lines{{kModelLogTag, "Importing file: " + path},
                         {kTextureLogTag, "Importing file: " + texturePath},
                         {kTextureLogTag, "Info: Width = 4 Height = 4 Channels = 4 Bytes Per Pixel = 4"},
                         {kTextureLogTag, "Building alpha mipmaps, target coverage is: 0.002930"},
                         {kTextureLogTag, "Variance: 0.002930, 0.000977, 0.000977"},
                         {kTextureLogTag, "Alpha mipmap generated with coverage scale: 1.002930"},
                         {kModelLogTag, "Info: Loading SkinnedModel'skinned'..."},
                         {kModelLogTag, "Initialized skinned mesh with 60 vertices"},
                         {kModelLogTag, "skinned_Column"},
                         {kModelLogTag, "Debug: found animation 'Scene' with duration and ticks per second of: "
                                        "(20.000000, 24.000000)"},
                         {kModelLogTag, "Model initialized!"}}));
    }

    TEST_F(ModelLoaderTest, MaterialsNamingOneFileShareOneTexture)
    {
        Engine::Model* model = Load(FixturePath("shared_texture.fbx"));
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->meshList.size(), 2u);
        EXPECT_EQ(model->meshList[0]->name, "shared_texture_Left");
        EXPECT_EQ(model->meshList[1]->name, "shared_texture_Right");

        // The file is read once per material; the second registration finds the first.
        const std::string texturePath = FixturePath("shared.png");
        const std::vector<std::string> devil = captured.Messages(kTextureLogTag);
        // Sharing happens at registration by name and not before the read, so two import lines are
        // expected although one texture remains.
        EXPECT_EQ(std::count(devil.begin(), devil.end(), "Importing file: " + texturePath), 2);

        const std::vector<TextureEntry*> entries = TextureEntries(*model);
        ASSERT_NE(entries[0], nullptr);
        // Equal pointers show one shared entry; two entries with the same contents would fail
        // here.
        EXPECT_EQ(entries[0], entries[1]);
        EXPECT_EQ(textures.Count(), 1u);
        // Two material registrations and one reference per mesh.
        EXPECT_EQ(entries[0]->refCount, 4);
        // The meshes keep their own material index in the records.
        EXPECT_EQ(Engine::BitsToIndex(model->meshList[1]->records[0].texCoords[0].z), 1u);
    }

    TEST_F(ModelLoaderTest, MaterialsWithoutTexturesShareTheDefaultTextureCreatedOnce)
    {
        Engine::Model* first = Load(FixturePath("untextured.fbx"));
        ASSERT_NE(first, nullptr);
        const std::vector<TextureEntry*> entries = TextureEntries(*first);
        ASSERT_EQ(entries.size(), 2u);
        // Without this check two null entries would pass the comparison below.
        ASSERT_NE(entries[0], nullptr);
        EXPECT_EQ(entries[0], entries[1]);
        EXPECT_EQ(entries[0]->name, "Default");

        // Kept across the second import, so the last check can tell whether the default texture
        // was replaced by a new object.
        const Engine::Texture& fallback = *entries[0]->resource;
        EXPECT_EQ(fallback.width, 8u);
        EXPECT_EQ(fallback.height, 8u);
        EXPECT_EQ(fallback.bytesPerPixel, 4u);
        EXPECT_EQ(fallback.channels, 4u);
        EXPECT_EQ(fallback.levelCount, 1u);
        // The default texture has its base image in pixels and no level table, although levelCount
        // is 1. Code that walks levels has to allow for null here, unlike after BuildMipmaps,
        // which sets levels[0].
        EXPECT_EQ(fallback.levels, nullptr);
        EXPECT_FALSE(fallback.hasAlpha);
        ASSERT_NE(fallback.pixels, nullptr);

        // No image was read.
        EXPECT_TRUE(captured.Messages(kTextureLogTag).empty());

        // Another import under the same texture manager reuses the one entry.
        Engine::Model* textured = Load(FixturePath("rooted.fbx"));
        ASSERT_NE(textured, nullptr);
        // Loaded without its asset root, rooted.fbx does not find its image and falls back to the
        // default as well.
        EXPECT_EQ(TextureEntries(*textured)[0], entries[0]);
        EXPECT_EQ(textures.Count(), 1u);
        EXPECT_EQ(&fallback, entries[0]->resource.get());
    }

    TEST_F(ModelLoaderTest, AssetRootIsDroppedFromTexturePaths)
    {
        // Removing the root from /AssetRoot/textures/sign.png leaves textures/sign.png, which is
        // then appended to the model's directory.
        Engine::Model* model = Load(FixturePath("rooted.fbx"), "/AssetRoot/");
        ASSERT_NE(model, nullptr);
        const TextureEntry* entry = TextureEntries(*model)[0];
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->name, FixturePath("textures/sign.png"));
        // The default texture is 8 wide, so a width of 2 shows that the real image was read.
        EXPECT_EQ(entry->resource->width, 2u);
    }

    TEST_F(ModelLoaderTest, RepeatedImportsOfOneAnimatedFileNumberTheirMeshes)
    {
        const std::string path = FixturePath("skinned.fbx");
        Engine::Model* first = Load(path);
        // Wrapped at once, so a failing ASSERT below still frees the models. As locals they are
        // destroyed before the fixture's managers, which their meshes and textures need in order
        // to be released.
        std::unique_ptr<Engine::Model> second(Load(path));
        std::unique_ptr<Engine::Model> third(Load(path));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        ASSERT_NE(third, nullptr);

        EXPECT_EQ(first->meshList[0]->name, "skinned_Column");
        EXPECT_EQ(second->meshList[0]->name, "skinned_Column_0");
        // The third import finds both skinned_Column and skinned_Column_0 taken and settles on
        // suffix 1.
        EXPECT_EQ(third->meshList[0]->name, "skinned_Column_1");
        // Every name found taken costs one warning: none for the first import, one for the second
        // and two for the third.
        EXPECT_EQ(captured.Messages(kModelLogTag),
                  (std::vector<std::string>{
                      "Importing file: " + path, "Info: Loading SkinnedModel'skinned'...",
                      "Initialized skinned mesh with 60 vertices", "skinned_Column",
                      "Debug: found animation 'Scene' with duration and ticks per second of: (20.000000, 24.000000)",
                      "Model initialized!",
                      "Importing file: " + path, "Info: Loading SkinnedModel'skinned'...",
                      "Initialized skinned mesh with 60 vertices",
                      "Warning: Mesh name 'skinned_Column' is not unique!", "skinned_Column_0",
                      "Debug: found animation 'Scene' with duration and ticks per second of: (20.000000, 24.000000)",
                      "Model initialized!",
                      "Importing file: " + path, "Info: Loading SkinnedModel'skinned'...",
                      "Initialized skinned mesh with 60 vertices",
                      "Warning: Mesh name 'skinned_Column' is not unique!",
                      "Warning: Mesh name 'skinned_Column_0' is not unique!", "skinned_Column_1",
                      "Debug: found animation 'Scene' with duration and ticks per second of: (20.000000, 24.000000)",
                      "Model initialized!"}));

        // The manager keeps the first model of the path; later ones are the caller's.
        EXPECT_EQ(models.Count(), 1u);
        EXPECT_EQ(models.Find(path)->resource.get(), first);
        EXPECT_EQ(meshes.Count(), 3u);
        // Deleting a model takes its mesh out of the manager too, so the count falls from 3 to 1
        // and the first model's mesh stays.
        second.reset();
        third.reset();
        EXPECT_EQ(meshes.Count(), 1u);
    }

    TEST_F(ModelLoaderTest, MissingManagersRefuseTheImport)
    {
        // Only the model manager is null: a single absent manager is enough to refuse.
        Loaders::ModelLoader unmanaged(&captured.log, nullptr, &meshes, &textures);
        EXPECT_EQ(unmanaged.LoadModel(FixturePath("static_textured.fbx"), "", false), nullptr);
        // This is the whole log. There is no "Importing file" line, so the refusal comes before
        // the import starts.
        EXPECT_EQ(captured.Lines(), (Lines{{"LoaderAssimg", "Error: Managers NOT set"}}));
        ExpectNothingRegistered();
    }

    TEST_F(ModelLoaderTest, MissingFileGivesNullAndRegistersNothing)
    {
        ScratchDirectory scratch;
        const std::string path = scratch.Path("absent.fbx");
        EXPECT_EQ(Load(path), nullptr);
        // Existence is tested before the "Importing file" line is written, so this line stands
        // alone.
        EXPECT_EQ(captured.Lines(), (Lines{{kModelLogTag, "File " + path + " does not exist!"}}));
        ExpectNothingRegistered();
    }

    TEST_F(ModelLoaderTest, FileWhoseImportWouldTakeTheMachinesMemoryIsRefused)
    {
        // skinned.fbx damaged in a few bytes by the model fuzz target (also
        // kept in its corpus, tools/fuzz/corpus/model/3405ce85...), whose
        // import grows without end (23 GB in 84 s) until the machine kills it.
        const std::string path = FixturePath("damaged/unbounded_import.fbx");
        const uint64_t size = std::filesystem::file_size(path);
        // The expected ceiling is computed from this size, and other bytes might not make the
        // import grow at all.
        ASSERT_EQ(size, 45900u);

        TestSupport::CapturedStdout console;
        EXPECT_EQ(Load(path, "", true), nullptr);
        const std::string printed = console.End();

        // The allowance grows with the file: a fixed base plus an amount per byte. The message
        // shows it shifted right by 20, which is whole MiB rounded down, so 3,145,727 bytes would
        // print as 2.
        const uint64_t ceiling = Loaders::kBaseCeiling + Loaders::kCeilingPerFileByte * size;
        const std::string refusal = "Loading of file " + path + " refused: it needs more than " +
                                    std::to_string(ceiling >> 20) + " MiB of memory to import!";
        // The refusal goes to standard output as well as to the log; only the printed copy ends in
        // a newline.
        EXPECT_EQ(printed, refusal + "\n");
        EXPECT_EQ(captured.Lines(), (Lines{{kModelLogTag, "Importing file: " + path}, {kModelLogTag, refusal}}));
        ExpectNothingRegistered();
    }

    // Files that exist but that Assimp cannot read.
    struct BrokenModelCase
    {
        // Serves as file name and as test name suffix, so it must be unique and made of letters,
        // digits or underscores.
        const char* name;
        // A function instead of a string, so the fixture is read when the test runs and not while
        // tests are being registered. Only lambdas without captures convert to it.
        std::string (*contents)();
    };

    // Google Test finds this by argument-dependent lookup and shows the case by name instead of as
    // raw bytes.
    void PrintTo(const BrokenModelCase& c, std::ostream* os) { *os << c.name; }

    // WithParamInterface adds just the parameter. TestWithParam would bring in testing::Test a
    // second time beside the one from ModelLoaderTest.
    class BrokenModelTest : public ModelLoaderTest, public testing::WithParamInterface<BrokenModelCase>
    {
    };

    TEST_P(BrokenModelTest, GivesNullAfterTheImporterErrorAndRegistersNothing)
    {
        ScratchDirectory scratch;
        const std::string path = scratch.Path(std::string(GetParam().name) + ".fbx");
        ImportTest::WriteBytes(path, GetParam().contents());

        TestSupport::CapturedStdout console;
        EXPECT_EQ(Load(path), nullptr);
        const std::string printed = console.End();

        // The wording belongs to the importer and is left open; more than one character rules out
        // a bare newline.
        EXPECT_GT(printed.size(), 1u); // the importer's own message
        EXPECT_EQ(printed.back(), '\n');
        // Unlike an absent file, these pass the existence test, so the import line comes first and
        // the failure line follows.
        EXPECT_EQ(captured.Lines(), (Lines{{kModelLogTag, "Importing file: " + path},
                                           {kModelLogTag, "Loading of file " + path + " failed!"}}));
        ExpectNothingRegistered();
    }

    // The cases fail at different depths: a valid file cut after 2000 bytes, 4096 equal bytes with
    // no FBX structure, and a file of zero length.
    INSTANTIATE_TEST_SUITE_P(
        Files, BrokenModelTest,
        testing::Values(
            BrokenModelCase{"truncated",
                            [] { return ImportTest::ReadPrefix(FixturePath("static_textured.fbx"), 2000); }},
            BrokenModelCase{"garbage", [] { return std::string(4096, '\x7f'); }},
            BrokenModelCase{"empty", [] { return std::string(); }}),
        [](const testing::TestParamInfo<BrokenModelCase>& info) { return std::string(info.param.name); });

    class MissingTextureTest : public ModelLoaderTest
    {
    protected:
        // The crate model copied alone into a scratch directory, so its texture is not beside it.
        std::string CopyModel()
        {
            const std::string path = scratch.Path("static_textured.fbx");
            // copy_file reports an error if the target already exists, so it can run once per
            // scratch directory.
            std::filesystem::copy_file(FixturePath("static_textured.fbx"), path);
            return path;
        }

        // Returns void so that ASSERT can be used. A failed ASSERT leaves only this helper, and
        // the calling test goes on to its log checks.
        void ExpectDefaultTexture(const Engine::Model* model)
        {
            ASSERT_NE(model, nullptr);
            const TextureEntry* entry = TextureEntries(*model)[0];
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->name, "Default");
            // The default is the sole entry: the image that failed to load must not have been
            // registered under its own path.
            EXPECT_EQ(textures.Count(), 1u);
        }

        ScratchDirectory scratch;
    };

    TEST_F(MissingTextureTest, AbsentImageFallsBackToDefault)
    {
        const std::string path = CopyModel();
        ExpectDefaultTexture(Load(path));
        // An exact list, since an absent file is reported before any read and adds no further
        // texture messages.
        EXPECT_EQ(captured.Messages(kTextureLogTag),
                  (std::vector<std::string>{"File " + scratch.Path("crate.png") + " does not exist!"}));
    }

    TEST_F(MissingTextureTest, UndecodableImageFallsBackToDefault)
    {
        const std::string path = CopyModel();
        // The first four bytes match a PNG signature and the rest does not, so the file exists but
        // cannot be decoded.
        ImportTest::WriteBytes(scratch.Path("crate.png"), "\x89PNG but not really");
        ExpectDefaultTexture(Load(path));
        // Only the last line is compared, because the image library may log errors of its own
        // before it.
        EXPECT_EQ(captured.Messages(kTextureLogTag).back(), "Error: Could not decode " + scratch.Path("crate.png"));
    }

    // Found by fuzzing: a texture name that resolves to a directory threw out
    // of the import and ended the program.
    TEST_F(MissingTextureTest, DirectoryInPlaceOfTheImageFallsBackToDefault)
    {
        const std::string path = CopyModel();
        // A directory passes a plain existence test, so the loader needs a separate check for a
        // regular file before it reads.
        std::filesystem::create_directory(scratch.Path("crate.png"));
        ExpectDefaultTexture(Load(path));
        EXPECT_EQ(captured.Messages(kTextureLogTag).back(), "Error: " + scratch.Path("crate.png") + " is not a file");
    }

    TEST_F(ModelLoaderTest, TexturePathWithoutTheRootIsTakenAsItIs)
    {
        // Without the asset root the absolute path is appended to the model's directory and not found.
        Engine::Model* model = Load(FixturePath("rooted.fbx"));
        ASSERT_NE(model, nullptr);
        // A texture that cannot be found does not fail the import; the model is returned with the
        // default in its place.
        EXPECT_EQ(TextureEntries(*model)[0]->name, "Default");
        EXPECT_EQ(captured.Messages(kTextureLogTag),
                  (std::vector<std::string>{"File " + FixturePath("/AssetRoot/textures/sign.png") +
                                            " does not exist!"}));
    }

    TEST_F(ModelLoaderTest, PreTransformBakesAnAnimatedFileIntoAStaticModel)
    {
        Engine::Model* model = Load(FixturePath("skinned.fbx"), "", true);
        ASSERT_NE(model, nullptr);
        // The same file gives a skinned model without the flag, so callers must test skinned
        // before casting to SkinnedModel.
        EXPECT_FALSE(model->skinned);
        ASSERT_EQ(model->meshList.size(), 1u);
        // Baking moves the vertices but leaves their number at 60, as in the skinned import.
        EXPECT_EQ(model->meshList[0]->vertexCount, 60u);
    }
}
