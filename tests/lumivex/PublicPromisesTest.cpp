// Promises of the public header that the library used not to keep: a texture
// too large for any atlas is dropped, a texture id never loaded shades white,
// and an instance created after a MultiLevel aggregate was built is refused
// on Refresh instead of never being traced.

#include "LumivexTestEnvironment.h"
#include "TestGeometry.h"

#include "Lumivex/Lumivex.h"
#include "../support/CapturedStdout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using LumivexTest::MakeTriangle;
using LumivexTest::Point;

namespace
{
    constexpr unsigned kSide = 8;

    // One triangle in front of the camera whose corners name textureId, over
    // an atlas where id 0 is red and id 1 is never loaded.
    struct TexturedFrame
    {
        Lumivex::Scene scene{3};
        std::unique_ptr<Lumivex::Node> node{scene.CreateNode(3, Lumivex::Node::Static)};
        Lumivex::Instance instance{&scene, node.get()};
        Lumivex::TextureManager textures{16, 16, 2};
        Lumivex::RayGenerator rays;
        Lumivex::RenderTarget target{kSide, kSide};
        Lumivex::Renderer renderer;

        explicit TexturedFrame(int textureId)
        {
            std::vector<LumivexCore::TriangleRecord> triangles = {
                MakeTriangle(Point(-1, -1, -3), Point(1, -1, -3), Point(0, 1, -3))};
            for (LumivexCore::float4& corner : triangles[0].texcoords)
                std::memcpy(&corner.z, &textureId, sizeof textureId);
            node->SetData(const_cast<float*>(LumivexTest::Floats(triangles)), 3);
            LumivexTest::LoadRedTexture(textures, scene);
        }

        // The centre pixel (r, g, b, a) of a MultiLevel render.
        std::vector<float> RenderCentre()
        {
            Lumivex::Aggregate aggregate(Lumivex::Aggregate::MultiLevel, &scene, "MultiBVH.conf");
            rays.GeneratePrimary(0, 0, 0, 0, 0, -1, 0, 1, 0, 1, 60, kSide, kSide, 0.1f, 100);
            renderer.Render(&scene, &aggregate, &rays, &target);
            const float* pixels = static_cast<const float*>(target.GetData());
            const float* centre = pixels + 4 * ((kSide / 2) * kSide + kSide / 2);
            return std::vector<float>(centre, centre + 4);
        }
    };
}

TEST(PublicPromises, TextureWithASidePastTheIntRangeIsDroppedAndItsIdStaysFree)
{
    TestSupport::CapturedStdout quiet;
    Lumivex::TextureManager textures(16, 16, 2);
    quiet.End();
    unsigned char pixel[4] = {255, 255, 255, 255};
    for (unsigned side : {2147483648u, 4294967295u})
    {
        SCOPED_TRACE(side);
        TestSupport::CapturedStdout console;
        textures.LoadTexture(side, 1, pixel, 0);
        textures.LoadTexture(1, side, pixel, 0);
        EXPECT_EQ(console.End(), "") << "a dropped texture prints nothing";
    }
    TestSupport::CapturedStdout console;
    textures.LoadTexture(1, 1, pixel, 0);
    EXPECT_EQ(console.End().rfind("Packing 0 0 1 1\n", 0), 0u) << "id 0 was still free";
}

TEST(PublicPromises, TextureIdsInTheTableButNeverLoadedShadeWhite)
{
    TestSupport::CapturedStdout quiet;
    TexturedFrame red(0);
    const std::vector<float> textured = red.RenderCentre();
    TexturedFrame unloaded(1);
    const std::vector<float> untextured = unloaded.RenderCentre();
    TexturedFrame outside(7);
    const std::vector<float> white = outside.RenderCentre();
    quiet.End();

    EXPECT_GT(textured[0], 0.3f);
    EXPECT_EQ(textured[1], 0.0f) << "id 0 is red";
    EXPECT_EQ(untextured, white) << "a never loaded id shades as an id outside the table does";
    EXPECT_GT(untextured[1], 0.3f);
}

TEST(PublicPromises, AnInstanceCreatedAfterAMultiLevelBuildIsRefusedOnRefresh)
{
    TestSupport::CapturedStdout quiet;
    TexturedFrame frame(0);
    Lumivex::Aggregate aggregate(Lumivex::Aggregate::MultiLevel, &frame.scene, "MultiBVH.conf");
    Lumivex::Instance late(&frame.scene, frame.node.get());
    quiet.End();
    try
    {
        aggregate.Refresh();
        FAIL() << "an instance that would never be traced was accepted";
    }
    catch (const std::logic_error& error)
    {
        EXPECT_NE(std::string(error.what()).find("the scene has 2 instances, 1 when the aggregate was built"),
                  std::string::npos)
            << error.what();
    }
}
