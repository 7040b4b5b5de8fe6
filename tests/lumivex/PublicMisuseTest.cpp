// Misuse of the exported handles: each is refused with std::invalid_argument
// and a sentence before anything changes, where it used to crash, draw
// another scene or leave a bare OpenCL status.

#include "LumivexTestEnvironment.h"
#include "TestGeometry.h"

#include "Lumivex/Lumivex.h"
#include "../support/CapturedStdout.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using LumivexTest::MakeTriangle;
using LumivexTest::Point;

namespace
{
    constexpr unsigned kSide = 8;
    // All four values are exact binary fractions, so an untouched pixel can be compared for
    // equality without a tolerance.
    constexpr float kClear[4] = {0.5f, 0.25f, 0.125f, 0.0f};

    // A textured two-level frame ready to render, and a second scene with a
    // node of its own. The target holds the clear colour until a render.
    struct World
    {
        std::vector<LumivexCore::TriangleRecord> triangles = {
            MakeTriangle(Point(-1, -1, -3), Point(1, -1, -3), Point(0, 1, -3))};
        Lumivex::Scene scene{3};
        std::unique_ptr<Lumivex::Node> node{scene.CreateNode(3, Lumivex::Node::Static)};
        Lumivex::Instance instance{&scene, node.get()};
        Lumivex::TextureManager textures{16, 16, 2};
        std::unique_ptr<Lumivex::Aggregate> aggregate;
        Lumivex::Scene other{3};
        std::unique_ptr<Lumivex::Node> otherNode{other.CreateNode(3, Lumivex::Node::Static)};
        // Scenes without triangles: without a node, and with one node of no
        // vertex slot and an instance of it.
        Lumivex::Scene empty{3};
        Lumivex::Scene emptyNode{3};
        std::unique_ptr<Lumivex::Node> nodeOfNoSlot{emptyNode.CreateNode(0, Lumivex::Node::Static)};
        Lumivex::Instance instanceOfNoSlot{&emptyNode, nodeOfNoSlot.get()};
        Lumivex::RayGenerator rays;
        Lumivex::RenderTarget target{kSide, kSide};
        Lumivex::Renderer renderer;

        World()
        {
            node->SetData(const_cast<float*>(LumivexTest::Floats(triangles)), 3);
            otherNode->SetData(const_cast<float*>(LumivexTest::Floats(triangles)), 3);
            LumivexTest::LoadRedTexture(textures, scene);
            aggregate = std::make_unique<Lumivex::Aggregate>(Lumivex::Aggregate::MultiLevel, &scene, "MultiBVH.conf");
            rays.GeneratePrimary(0, 0, 0, 0, 0, -1, 0, 1, 0, 1, 60, kSide, kSide, 0.1f, 100);
            target.Clear(kClear[0], kClear[1], kClear[2], kClear[3]);
        }

        // The pixel at the centre of the view, (r, g, b, a).
        std::vector<float> Centre()
        {
            // GetData returns rows of four floats per pixel. For a side of 8 the centre is pixel 4
            // * 8 + 4 = 36, so its red channel is float 144.
            const float* pixels = static_cast<const float*>(target.GetData());
            const float* centre = pixels + 4 * ((kSide / 2) * kSide + kSide / 2);
            return std::vector<float>(centre, centre + 4);
        }
    };

    struct Misuse
    {
        std::string name;
        std::function<void(World&)> call;
        std::string message; // a part of the sentence
    };

    // Rows of a render target whose pixels fit in one device buffer (a
    // quarter of the largest) but whose rays, 64 bytes each, do not.
    unsigned RowsBeyondTheRayBuffer(unsigned width)
    {
        const uint64_t largest =
            LumivexTest::TheContext().GetDevices().front().getInfo<CL_DEVICE_MAX_MEM_ALLOC_SIZE>();
        return unsigned(largest / 64 / width + 1);
    }

    // An aggregate of each kind over each of the world's scenes without triangles.
    void AddEmptyScenes(std::vector<Misuse>& misuses)
    {
        const char* const kinds[] = {"Naive", "Spatial", "Bounding", "MultiLevel"};
        const char* const configs[] = {"", "Spatial.conf", "Bounding.conf", "MultiBVH.conf"};
        for (int kind = 0; kind < 4; ++kind)
            for (bool withNode : {false, true})
                misuses.push_back(
                    {std::string(kinds[kind]) + (withNode ? "OverAnEmptyInstancedNode" : "OverASceneWithoutNodes"),
                     [kind, withNode, config = configs[kind]](World& w) {
                         Lumivex::Aggregate(Lumivex::Aggregate::Type(kind), withNode ? &w.emptyNode : &w.empty, config);
                     },
                     "Aggregate: the scene has no triangle to build over"});
    }
}

// One process for the whole table: each row gets a fresh world, and the
// programs are built once.
TEST(PublicMisuse, IsRefusedBeforeAnythingChanges)
{
    std::vector<Misuse> misuses = {
        // These crashed.
        {"RenderNullAggregate", [](World& w) { w.renderer.Render(&w.scene, nullptr, &w.rays, &w.target); },
               "Renderer::Render: the aggregate is null"},
        {"RenderNullScene", [](World& w) { w.renderer.Render(nullptr, w.aggregate.get(), &w.rays, &w.target); },
               "Renderer::Render: the scene is null"},
        {"RenderNullRays", [](World& w) { w.renderer.Render(&w.scene, w.aggregate.get(), nullptr, &w.target); },
               "Renderer::Render: the ray generator is null"},
        {"RenderNullTarget", [](World& w) { w.renderer.Render(&w.scene, w.aggregate.get(), &w.rays, nullptr); },
               "Renderer::Render: the render target is null"},
        {"NullTextureManager", [](World& w) { w.scene.SetTextureManager(nullptr); },
               "Scene::SetTextureManager: the texture manager is null"},
        {"AggregateOverNullScene", [](World&) { Lumivex::Aggregate(Lumivex::Aggregate::Naive, nullptr, ""); },
               "Aggregate: the scene is null"},
        {"InstanceOfNullNode", [](World& w) { Lumivex::Instance(&w.scene, nullptr); }, "Instance: the node is null"},
        {"NullMatrix", [](World& w) { w.instance.SetTransformation(nullptr); },
               "Instance::SetTransformation: the matrix is null"},
        {"NullData", [](World& w) { w.node->SetData(nullptr, 3); }, "Node::SetData: the data is null"},
        {"NullPixels", [](World& w) { w.textures.LoadTexture(4, 4, nullptr, 1); },
               "TextureManager::LoadTexture: the pixel data is null"},
        // These were accepted: the first drew the other scene.
        {"AggregateWithAnotherScene",
               [](World& w) { w.renderer.Render(&w.other, w.aggregate.get(), &w.rays, &w.target); },
               "the aggregate was built over another scene"},
        {"InstanceOfAnotherScenesNode", [](World& w) { Lumivex::Instance(&w.scene, w.otherNode.get()); },
               "the node belongs to another scene"},
        // These ended in a bare OpenCL status.
        {"RenderTargetOfNoPixel", [](World&) { Lumivex::RenderTarget(0, 480); },
               "RenderTarget: a render target of 0 x 480 pixels has no pixel"},
        {"RenderTargetBeyondTheDevice", [](World&) { Lumivex::RenderTarget(1u << 20, 1u << 20); },
               "more than the device's largest buffer"},
        {"ResizeToNoPixel", [](World& w) { w.target.Resize(0, 0); },
               "RenderTarget::Resize: a render target of 0 x 0 pixels has no pixel"},
        {"ResizeBeyondTheDevice", [](World& w) { w.target.Resize(1u << 20, 1u << 20); },
               "more than the device's largest buffer"},
        {"SceneOfNoTriangle", [](World&) { Lumivex::Scene(-1); }, "Scene: a capacity of -1 vertex slots"},
        {"SceneOfTwoSlots", [](World&) { Lumivex::Scene(2); }, "holds no triangle"},
        {"SceneBeyondTheDevice", [](World&) { Lumivex::Scene(INT_MAX); },
               "more than the device's largest buffer"},
        {"AtlasOfNoPixel", [](World&) { Lumivex::TextureManager(0, 0, 4); },
               "TextureManager: an atlas of 0 x 0 pixels has no pixel"},
        {"AtlasBeyondTheLargestImage", [](World&) { Lumivex::TextureManager(1u << 17, 16, 4); },
               "larger than the device's largest image"},
        {"AtlasWithoutIds", [](World&) { Lumivex::TextureManager(16, 16, 0); }, "maxTextures must be from 1"},
        {"TextureOfNoPixel",
               [](World& w) {
                   unsigned char pixel[4] = {};
                   w.textures.LoadTexture(0, 0, pixel, 1);
               },
               "TextureManager::LoadTexture: a texture of 0 x 0 pixels has no pixel"},
        // These were accepted, and GeneratePrimary then failed with a bare
        // OpenCL status (its rays need four times the target's bytes).
        {"RenderTargetBeyondTheRayBuffer", [](World&) { Lumivex::RenderTarget(16384, RowsBeyondTheRayBuffer(16384)); },
               "RenderTarget: one ray per pixel of a render target of 16384 x "},
        {"ResizeBeyondTheRayBuffer", [](World& w) { w.target.Resize(16384, RowsBeyondTheRayBuffer(16384)); },
               "RenderTarget::Resize: one ray per pixel of a render target of 16384 x "}};
    // These ended in a bare OpenCL status too.
    AddEmptyScenes(misuses);

    for (const Misuse& misuse : misuses)
    {
        SCOPED_TRACE(misuse.name);
        TestSupport::CapturedStdout quiet;
        World world;
        quiet.End();

        TestSupport::CapturedStdout console;
        try
        {
            misuse.call(world);
            console.End();
            ADD_FAILURE() << "accepted";
        }
        catch (const std::invalid_argument& error)
        {
            EXPECT_EQ(console.End(), "") << "printed before refusing";
            EXPECT_NE(std::string(error.what()).find(misuse.message), std::string::npos) << error.what();
        }

        // Nothing was drawn, and the frame is still whole: the same target
        // renders the red triangle through the same scene, aggregate and atlas.
        ASSERT_EQ(world.target.GetWidth(), kSide);
        ASSERT_EQ(world.target.GetHeight(), kSide);
        EXPECT_EQ(world.Centre(), std::vector<float>(kClear, kClear + 4));
        world.renderer.Render(&world.scene, world.aggregate.get(), &world.rays, &world.target);
        const std::vector<float> centre = world.Centre();
        EXPECT_GT(centre[0], 0.3f);
        EXPECT_EQ(centre[1], 0.0f);
    }
}

// Messages about a cl::Error name its status, not only the number.
TEST(PublicStatusNames, NameEveryStatusOpenCLDefines)
{
    // The samples cover success, both ends of the core error codes and an extension code far
    // outside their range.
    EXPECT_STREQ(Lumivex::Context::StatusName(0), "CL_SUCCESS");
    EXPECT_STREQ(Lumivex::Context::StatusName(-1), "CL_DEVICE_NOT_FOUND");
    EXPECT_STREQ(Lumivex::Context::StatusName(-30), "CL_INVALID_VALUE");
    EXPECT_STREQ(Lumivex::Context::StatusName(-61), "CL_INVALID_BUFFER_SIZE");
    EXPECT_STREQ(Lumivex::Context::StatusName(-72), "CL_MAX_SIZE_RESTRICTION_EXCEEDED");
    EXPECT_STREQ(Lumivex::Context::StatusName(-1001), "CL_PLATFORM_NOT_FOUND_KHR");
    // The core codes jump from -19 to -30, so a table indexed by the negated status needs an
    // answer for the entries between.
    EXPECT_STREQ(Lumivex::Context::StatusName(-25), "unknown OpenCL status") << "a gap in the codes";
    // OpenCL errors are negative, so a positive value must not be used as an index either.
    EXPECT_STREQ(Lumivex::Context::StatusName(7), "unknown OpenCL status");
}
