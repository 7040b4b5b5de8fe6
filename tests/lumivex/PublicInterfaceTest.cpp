// The exported handles, used as a caller of the shared library would.

#include "LumivexTestEnvironment.h"
#include "TestGeometry.h"

#include "Lumivex/Lumivex.h"
#include "../support/CapturedStdout.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using LumivexTest::MakeTriangle;
using LumivexTest::Point;

namespace
{
    struct Pixel
    {
        float r, g, b, a;
    };

    struct PublicInterface : testing::Test
    {
        std::unique_ptr<Lumivex::Scene> scene;
        std::unique_ptr<Lumivex::Node> node;

        void SetUp() override
        {
            TestSupport::CapturedStdout quiet;
            scene = std::make_unique<Lumivex::Scene>(30);
            node.reset(scene->CreateNode(6, Lumivex::Node::Static));
            // One triangle in front of the camera, one behind it.
            const std::vector<LumivexCore::TriangleRecord> triangles = {
                MakeTriangle(Point(-1, -1, -3), Point(1, -1, -3), Point(0, 1, -3)),
                MakeTriangle(Point(-1, -1, 3), Point(1, -1, 3), Point(0, 1, 3))};
            node->SetData(const_cast<float*>(LumivexTest::Floats(triangles)), 6);
            quiet.End();
        }

        static std::vector<Pixel> Read(Lumivex::RenderTarget& target)
        {
            const auto* pixels = static_cast<const Pixel*>(target.GetData());
            return std::vector<Pixel>(pixels, pixels + target.GetWidth() * target.GetHeight());
        }
    };
}

TEST_F(PublicInterface, NaiveFrameHitsTheCentreAndMissesTheCorners)
{
    TestSupport::CapturedStdout quiet;
    Lumivex::Aggregate aggregate(Lumivex::Aggregate::Naive, scene.get(), "ignored.conf");
    Lumivex::RenderTarget target(32, 24);
    Lumivex::RayGenerator rays;
    Lumivex::Renderer renderer;
    quiet.End();

    rays.GeneratePrimary(0, 0, 0, 0, 0, -1, 0, 1, 0, 32.0f / 24.0f, 60, 32, 24, 0.1f, 100);
    target.Clear(0, 0, 0, 0);
    renderer.Render(scene.get(), &aggregate, &rays, &target);
    const std::vector<Pixel> pixels = Read(target);
    const Pixel centre = pixels[12 * 32 + 16];
    const Pixel corner = pixels[0];
    EXPECT_EQ(centre.a, 1.0f);
    EXPECT_EQ(corner.a, 1.0f) << "misses get the opaque background";
    EXPECT_NE(centre.r, corner.r);

    // Resized target and rays of the same size: the next frame covers it all.
    target.Resize(16, 12);
    rays.GeneratePrimary(0, 0, 0, 0, 0, -1, 0, 1, 0, 16.0f / 12.0f, 60, 16, 12, 0.1f, 100);
    target.Clear(0, 0, 0, 0);
    renderer.Render(scene.get(), &aggregate, &rays, &target);
    for (const Pixel& p : Read(target))
        EXPECT_EQ(p.a, 1.0f);
}

namespace
{
    // Only an enumeration with a fixed underlying type can be list-initialised
    // from an int; without one, a value outside its enumerators is undefined.
    template <class Enum, class = void>
    struct TakesEveryInt : std::false_type
    {
    };
    template <class Enum>
    struct TakesEveryInt<Enum, std::void_t<decltype(Enum{std::declval<int>()})>> : std::true_type
    {
    };
}

// Any non-zero context type means GPU and an aggregate type outside 0 .. 3
// traces nothing, so 5 and 7 are legal values of the enumerations.
TEST(PublicEnumerations, TakeEveryInt)
{
    EXPECT_TRUE(TakesEveryInt<Lumivex::Context::ContextType>::value);
    EXPECT_TRUE(TakesEveryInt<Lumivex::Node::Type>::value);
    EXPECT_TRUE(TakesEveryInt<Lumivex::Aggregate::Type>::value);
}

// An unknown kind creates nothing: Refresh and Render do nothing.
TEST_F(PublicInterface, UnknownAggregateTypeIsNeverTraced)
{
    TestSupport::CapturedStdout console;
    Lumivex::Aggregate aggregate(static_cast<Lumivex::Aggregate::Type>(7), scene.get(), "");
    Lumivex::RenderTarget target(8, 8);
    Lumivex::RayGenerator rays;
    Lumivex::Renderer renderer;
    EXPECT_EQ(console.End().find("2 6"), std::string::npos) << "no aggregate was built";

    rays.GeneratePrimary(0, 0, 0, 0, 0, -1, 0, 1, 0, 1, 60, 8, 8, 0.1f, 100);
    target.Clear(0.5f, 0.25f, 0.125f, 0.0f);
    aggregate.Refresh();
    renderer.Render(scene.get(), &aggregate, &rays, &target);
    for (const Pixel& p : Read(target))
        EXPECT_TRUE(p.r == 0.5f && p.g == 0.25f && p.b == 0.125f && p.a == 0.0f);
}

TEST_F(PublicInterface, InstancesKeepTheirNodeAndRefuseForeignNodes)
{
    TestSupport::CapturedStdout console;
    Lumivex::Instance instance(scene.get(), node.get());
    EXPECT_EQ(console.End(), "Created instance of node 0\n");
    EXPECT_EQ(instance.GetNode(), node.get());
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1};
    instance.SetTransformation(matrix);

    // A node of another scene names an index this scene does not have, or
    // (the first) one of this scene's own nodes: both are refused.
    TestSupport::CapturedStdout quiet;
    Lumivex::Scene other(30);
    std::unique_ptr<Lumivex::Node> first(other.CreateNode(3, Lumivex::Node::Static));
    std::unique_ptr<Lumivex::Node> second(other.CreateNode(3, Lumivex::Node::Dynamic));
    quiet.End();
    EXPECT_THROW(Lumivex::Instance(scene.get(), second.get()), std::invalid_argument);
    EXPECT_THROW(Lumivex::Instance(scene.get(), first.get()), std::invalid_argument);
}

// Through the two-level kind, the stored transformation moves the node and
// the texture manager set on the scene colours it: the fixture's triangles
// carry texture id 0 (zero bits), loaded here as pure red.
TEST_F(PublicInterface, TransformationAndTextureManagerShowInTheImage)
{
    TestSupport::CapturedStdout quiet;
    Lumivex::Instance instance(scene.get(), node.get());
    Lumivex::TextureManager textures(16, 16, 2);
    std::vector<unsigned char> red(4 * 4 * 4, 0);
    for (std::size_t i = 0; i < red.size(); i += 4)
        red[i] = red[i + 3] = 255;
    textures.LoadTexture(4, 4, red.data(), 0);
    scene->SetTextureManager(&textures);
    Lumivex::Aggregate aggregate(Lumivex::Aggregate::MultiLevel, scene.get(), "MultiBVH.conf");
    Lumivex::RenderTarget target(9, 9);
    Lumivex::RayGenerator rays;
    Lumivex::Renderer renderer;
    quiet.End();
    auto centre = [&] {
        rays.GeneratePrimary(0, 0, 0, 0, 0, -1, 0, 1, 0, 1, 60, 9, 9, 0.1f, 100);
        renderer.Render(scene.get(), &aggregate, &rays, &target);
        return Read(target)[4 * 9 + 4];
    };

    const Pixel front = centre();
    EXPECT_GT(front.r, 0.3f) << "the red texture through the atlas";
    EXPECT_EQ(front.g, 0.0f);
    EXPECT_EQ(front.b, 0.0f);

    // Moved 5 to the side, the triangle in front leaves the centre ray.
    float aside[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
    instance.SetTransformation(aside);
    aggregate.Refresh();
    const Pixel moved = centre();
    EXPECT_FALSE(moved.r == front.r && moved.g == front.g && moved.b == front.b);
    EXPECT_GT(moved.b, 0.0f) << "the background, not a red surface";

    // Turned half a circle about y, the triangle behind the eye comes in front.
    float turned[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
    instance.SetTransformation(turned);
    aggregate.Refresh();
    const Pixel back = centre();
    EXPECT_NEAR(back.r, front.r, 1e-5f);
    EXPECT_EQ(back.g, 0.0f);
}

TEST_F(PublicInterface, LimitsRaiseOutOfRange)
{
    TestSupport::CapturedStdout quiet;
    EXPECT_THROW(scene->CreateNode(27, Lumivex::Node::Static), std::out_of_range) << "24 of 30 slots are free";
    std::unique_ptr<Lumivex::Node> last(scene->CreateNode(24, Lumivex::Node::Dynamic));
    std::vector<float> slots(25 * 20, 0.0f);
    EXPECT_THROW(last->SetData(slots.data(), 25), std::out_of_range);
    Lumivex::TextureManager textures(64, 64, 4);
    std::vector<unsigned char> pixels(8 * 8 * 4, 128);
    EXPECT_THROW(textures.LoadTexture(8, 8, pixels.data(), 4), std::out_of_range);
    EXPECT_NO_THROW(textures.LoadTexture(8, 8, pixels.data(), 3));
    scene->SetTextureManager(&textures);
    quiet.End();
}
