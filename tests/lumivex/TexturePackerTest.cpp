#include "LumivexTestEnvironment.h"

#include "Lumivex/Textures/AtlasImage.h"
#include "Lumivex/Textures/TexturePacker.h"
#include "../support/CapturedStdout.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using LumivexCore::AtlasImage;
using LumivexCore::float4;
using LumivexCore::TexturePacker;

namespace
{
    using Rect = std::array<int, 4>;

    int CountNodes(const TexturePacker::Node& node)
    {
        int count = 1;
        for (int i = 0; i < node.childCount; ++i)
            count += CountNodes(*node.children[i]);
        return count;
    }

    Rect RectOf(const TexturePacker::Node& node) { return {node.x0, node.y0, node.x1, node.y1}; }

    std::vector<Rect> ChildRects(const TexturePacker::Node& node)
    {
        std::vector<Rect> rects;
        for (int i = 0; i < node.childCount; ++i)
            rects.push_back(RectOf(*node.children[i]));
        return rects;
    }

    // A 100 × 100 atlas with room for 8 ids.
    struct TexturePackerTest : testing::Test
    {
        std::unique_ptr<AtlasImage> atlas;
        std::unique_ptr<TexturePacker> packer;

        void SetUp() override
        {
            TestSupport::CapturedStdout console;
            atlas = std::make_unique<AtlasImage>(&LumivexTest::TheContext(), 100, 100);
            EXPECT_EQ(console.End(), "ERROR 0\n");
            packer = std::make_unique<TexturePacker>(&LumivexTest::TheContext(), 100, 100, 8, atlas.get());
        }

        // Loads a w × h texture filled with one byte value; returns what was printed.
        std::string Load(int w, int h, int id, int* result = nullptr, uint8_t value = 7)
        {
            const std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4, value);
            TestSupport::CapturedStdout console;
            const int placed = packer->LoadTexture(w, h, pixels.data(), id);
            if (result != nullptr)
                *result = placed;
            return console.End();
        }

        std::vector<float4> DeviceRectangles()
        {
            std::vector<float4> rectangles(8);
            LumivexTest::TheContext().GetQueue().enqueueReadBuffer(packer->GetRectangleBuffer(), CL_TRUE, 0,
                                                                   8 * sizeof(float4), rectangles.data());
            return rectangles;
        }
    };
}

// A rectangle of no size: the two-level trace shades an id never loaded white.
TEST_F(TexturePackerTest, RectanglesStartWithoutSize)
{
    for (const float4& r : DeviceRectangles())
        EXPECT_TRUE(r.x == 0 && r.y == 0 && r.z == 0 && r.w == 0);
}

TEST_F(TexturePackerTest, ExactFitTakesTheRootAndPrintsThePlacement)
{
    int id = -2;
    EXPECT_EQ(Load(100, 100, 0, &id), "Packing 0 0 100 100\n\t0.000000 0.000000 1.000000 1.000000\n");
    EXPECT_EQ(id, 0);
    EXPECT_EQ(packer->GetRoot().textureId, 0);
    EXPECT_EQ(packer->GetRoot().childCount, 0);
}

// The guillotine split: which remainder keeps its full length.
struct SplitCase
{
    int w, h;
    std::vector<Rect> children;
    float4 rectangle;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.w << " x " << c.h; }

class PackerSplits : public TexturePackerTest, public testing::WithParamInterface<SplitCase>
{
};

TEST_P(PackerSplits, SplitTheFreshRoot)
{
    const SplitCase& c = GetParam();
    Load(c.w, c.h, 3);
    EXPECT_EQ(ChildRects(packer->GetRoot()), c.children);
    EXPECT_EQ(packer->GetRoot().children[0]->textureId, 3);
    const float4 r = DeviceRectangles()[3];
    EXPECT_FLOAT_EQ(r.x, c.rectangle.x);
    EXPECT_FLOAT_EQ(r.y, c.rectangle.y);
    EXPECT_FLOAT_EQ(r.z, c.rectangle.z);
    EXPECT_FLOAT_EQ(r.w, c.rectangle.w);
}

INSTANTIATE_TEST_SUITE_P(
    TexturePacker, PackerSplits,
    testing::Values(
        // 60 × 20 to the right is not more than 80 × 40 below: the part below keeps the full width.
        SplitCase{40, 20, {{0, 0, 40, 20}, {0, 20, 100, 100}, {40, 0, 100, 20}}, {0, 0, 0.4f, 0.2f}},
        // 80 × 40 to the right beats 60 × 20 below: the right part keeps the full height.
        SplitCase{20, 40, {{0, 0, 20, 40}, {0, 40, 20, 100}, {20, 0, 100, 100}}, {0, 0, 0.2f, 0.4f}},
        // Full width: one horizontal cut.
        SplitCase{100, 30, {{0, 0, 100, 30}, {0, 30, 100, 100}}, {0, 0, 1, 0.3f}},
        // Full height: one vertical cut.
        SplitCase{30, 100, {{0, 0, 30, 100}, {30, 0, 100, 100}}, {0, 0, 0.3f, 1}}),
    [](const testing::TestParamInfo<SplitCase>& info) {
        return "W" + std::to_string(info.param.w) + "H" + std::to_string(info.param.h);
    });

// Rectangles are fractions of each side of the atlas: on one twice as wide as
// tall, a placement below another has its v offset in units of the height.
TEST(TexturePackerRectangles, AreFractionsOfEachSideOfAWideAtlas)
{
    LumivexCore::Context& context = LumivexTest::TheContext();
    TestSupport::CapturedStdout quiet;
    AtlasImage atlas(&context, 100, 50);
    TexturePacker packer(&context, 100, 50, 4, &atlas);
    const std::vector<uint8_t> pixels(100 * 50 * 4, 1);
    packer.LoadTexture(100, 20, pixels.data(), 0); // the top strip
    packer.LoadTexture(30, 10, pixels.data(), 1);  // below it, at (0, 20)
    packer.LoadTexture(40, 30, pixels.data(), 2);  // beside that, at (30, 20)
    quiet.End();
    std::vector<float4> rectangles(4);
    context.GetQueue().enqueueReadBuffer(packer.GetRectangleBuffer(), CL_TRUE, 0, 4 * sizeof(float4),
                                         rectangles.data());
    const float4 expected[3] = {{0, 0, 1, 0.4f}, {0, 0.4f, 0.3f, 0.2f}, {0.3f, 0.4f, 0.4f, 0.6f}};
    for (int id = 0; id < 3; ++id)
    {
        SCOPED_TRACE(id);
        EXPECT_FLOAT_EQ(expected[id].x, rectangles[id].x);
        EXPECT_FLOAT_EQ(expected[id].y, rectangles[id].y);
        EXPECT_FLOAT_EQ(expected[id].z, rectangles[id].z);
        EXPECT_FLOAT_EQ(expected[id].w, rectangles[id].w);
    }
}

TEST_F(TexturePackerTest, LoadingAnIdTwicePlacesItOnce)
{
    EXPECT_NE(Load(10, 10, 3), "");
    int id = -2;
    EXPECT_EQ(Load(10, 10, 3, &id), "");
    EXPECT_EQ(id, 3);
    EXPECT_EQ(packer->GetRoot().childCount, 3);
    EXPECT_EQ(packer->GetRoot().children[1]->childCount, 0) << "no second placement";
}

TEST_F(TexturePackerTest, AutomaticIdsSkipLoadedOnes)
{
    Load(10, 10, 0);
    Load(10, 10, 1);
    int id = -2;
    Load(10, 10, -1, &id);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(packer->GetNextId(), 3);
}

TEST_F(TexturePackerTest, TextureLargerThanTheAtlasIsDroppedSilently)
{
    int id = 0;
    EXPECT_EQ(Load(101, 10, 2, &id), "");
    EXPECT_EQ(id, -1);
    EXPECT_EQ(packer->GetRoot().childCount, 0);
}

// The texture's pixels land in its rectangle of the atlas; the rest stays white.
TEST_F(TexturePackerTest, PixelsAreWrittenIntoTheirRectangle)
{
    Load(100, 30, 0, nullptr, 200);
    Load(40, 20, 1, nullptr, 9); // goes below the first: (0, 30, 40, 50)
    std::vector<uint8_t> image(100 * 100 * 4);
    LumivexTest::TheContext().GetQueue().enqueueReadImage(atlas->GetImage(), CL_TRUE, {0, 0, 0}, {100, 100, 1}, 0, 0,
                                                          image.data());
    auto at = [&](int x, int y) { return image[(size_t(y) * 100 + size_t(x)) * 4]; };
    EXPECT_EQ(at(0, 0), 200);
    EXPECT_EQ(at(99, 29), 200);
    EXPECT_EQ(at(0, 30), 9);
    EXPECT_EQ(at(39, 49), 9);
    EXPECT_EQ(at(40, 30), 255);
    EXPECT_EQ(at(0, 50), 255);
    EXPECT_EQ(at(99, 99), 255);
}

// Ids outside 0 .. maxTextures − 1, given or chosen, raise std::out_of_range
// before the tree, the atlas or the table change.
TEST_F(TexturePackerTest, IdsOutsideTheTableAreRefused)
{
    for (int id : {8, 100, -2})
    {
        TestSupport::CapturedStdout console;
        const std::vector<uint8_t> pixels(10 * 10 * 4, 1);
        try
        {
            packer->LoadTexture(10, 10, pixels.data(), id);
            ADD_FAILURE() << "id " << id << " accepted";
        }
        catch (const std::out_of_range& error)
        {
            EXPECT_NE(std::string(error.what()).find("maxTextures 8"), std::string::npos) << error.what();
        }
        EXPECT_EQ(console.End(), "");
        EXPECT_EQ(packer->GetRoot().childCount, 0);
    }
    for (int id = 0; id < 8; ++id)
        Load(1, 1, -1);
    EXPECT_EQ(packer->GetNextId(), 8);
    const int nodesBefore = CountNodes(packer->GetRoot());
    EXPECT_THROW(Load(1, 1, -1), std::out_of_range) << "the ninth automatic id";
    EXPECT_EQ(CountNodes(packer->GetRoot()), nodesBefore);
    EXPECT_EQ(packer->GetNextId(), 8);
}

// A placement whose pixels cannot be written (null pixels, a 0 × 0 texture)
// raises cl::Error and changes nothing: the id stays free, the tree unsplit,
// the rectangle whole, and a retry with good pixels places the texture.
TEST_F(TexturePackerTest, FailedWriteLeavesTheIdFree)
{
    struct Attempt
    {
        const char* what;
        int w, h;
        int id;
        const uint8_t* pixels;
    };
    const std::vector<uint8_t> some(10 * 10 * 4, 1);
    for (const Attempt& attempt : {Attempt{"null pixels", 10, 10, 2, nullptr}, Attempt{"0 x 0", 0, 0, 2, some.data()},
                                   Attempt{"null pixels, automatic id", 10, 10, -1, nullptr}})
    {
        SCOPED_TRACE(attempt.what);
        TestSupport::CapturedStdout console;
        EXPECT_THROW(packer->LoadTexture(attempt.w, attempt.h, attempt.pixels, attempt.id), cl::Error);
        EXPECT_EQ(console.End(), "");
        EXPECT_EQ(CountNodes(packer->GetRoot()), 1);
        EXPECT_EQ(packer->GetNextId(), 0);
        const float4 r = DeviceRectangles()[2];
        EXPECT_TRUE(r.x == 0 && r.y == 0 && r.z == 0 && r.w == 0);
    }
    int id = -2;
    EXPECT_EQ(Load(100, 100, 2, &id), "Packing 0 0 100 100\n\t0.000000 0.000000 1.000000 1.000000\n");
    EXPECT_EQ(id, 2);
    EXPECT_EQ(packer->GetRoot().textureId, 2);
    EXPECT_EQ(Load(100, 100, -1, &id), "") << "the atlas is full";
    EXPECT_EQ(id, -1);
}
