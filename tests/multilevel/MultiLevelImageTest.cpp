// Pictures of the two-level aggregate against the brute-force Naive kind on
// the same triangles: identity instances, placed (rotated, scaled, moved)
// instances against their pre-transformed triangles, a Refresh after moving an
// instance and rewriting a Dynamic node, and a texture through the atlas.

#include "Lumivex/Lumivex.h"
#include "tests/multilevel/HostScene.h"
#include "tests/multilevel/TestGeometry.h"
#include "tests/support/CapturedStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <cstring>
#include <memory>

namespace MultiLevelTests
{
    namespace
    {
        constexpr int kWidth = 160;
        constexpr int kHeight = 120;

        struct Pixel
        {
            float r, g, b, a;
        };
        using Image = std::vector<Pixel>;

        struct View
        {
            float eye[3];
            float target[3];
            float fov;
        };
        const View kFront{{0.0f, 0.3f, 2.6f}, {0.0f, 0.0f, 0.0f}, 60.0f};

        // A scene of the exported interface with its nodes and instances.
        struct LibraryScene
        {
            LumivexCore::Context& context = TestContext(); // before any library object
            Lumivex::Scene scene;
            Lumivex::TextureManager textures;
            std::vector<std::unique_ptr<Lumivex::Node>> nodes;
            std::vector<std::unique_ptr<Lumivex::Instance>> instances;

            explicit LibraryScene(int triangleCapacity) : scene(3 * triangleCapacity), textures(64, 64, 8)
            {
                scene.SetTextureManager(&textures);
            }

            int AddNode(const std::vector<TriangleRecord>& triangles, Lumivex::Node::Type type)
            {
                nodes.emplace_back(scene.CreateNode(3 * static_cast<int>(triangles.size()), type));
                SetTriangles(static_cast<int>(nodes.size()) - 1, triangles);
                return static_cast<int>(nodes.size()) - 1;
            }

            void SetTriangles(int node, std::vector<TriangleRecord> triangles)
            {
                if (!triangles.empty())
                    nodes[node]->SetData(reinterpret_cast<float*>(triangles.data()), 3 * static_cast<int>(triangles.size()));
            }

            int AddInstance(int node, Matrix4 transform = Matrix4::Identity())
            {
                instances.push_back(std::make_unique<Lumivex::Instance>(&scene, nodes[node].get()));
                instances.back()->SetTransformation(transform.m);
                return static_cast<int>(instances.size()) - 1;
            }
        };

        Image Render(LibraryScene& library, Lumivex::Aggregate& aggregate, const View& view = kFront)
        {
            Lumivex::RayGenerator rays;
            Lumivex::RenderTarget target(kWidth, kHeight);
            Lumivex::Renderer renderer;
            rays.GeneratePrimary(view.eye[0], view.eye[1], view.eye[2], view.target[0], view.target[1],
                                 view.target[2], 0.0f, 1.0f, 0.0f, float(kWidth) / kHeight, view.fov, kWidth, kHeight,
                                 0.001f, 1000.0f);
            renderer.Render(&library.scene, &aggregate, &rays, &target);
            const Pixel* pixels = static_cast<const Pixel*>(target.GetData());
            return Image(pixels, pixels + kWidth * kHeight);
        }

        // The picture Naive traces of these triangles, as stored.
        Image NaiveImage(const std::vector<TriangleRecord>& triangles, const View& view = kFront)
        {
            LibraryScene library(static_cast<int>(triangles.size()));
            library.AddNode(triangles, Lumivex::Node::Static);
            Lumivex::Aggregate naive(Lumivex::Aggregate::Naive, &library.scene, "");
            return Render(library, naive, view);
        }

        // Pixels whose colours differ by more than tolerance in any channel.
        int DifferingPixels(const Image& a, const Image& b, float tolerance)
        {
            int differing = 0;
            for (std::size_t i = 0; i < a.size(); ++i)
                differing += std::fabs(a[i].r - b[i].r) > tolerance || std::fabs(a[i].g - b[i].g) > tolerance ||
                             std::fabs(a[i].b - b[i].b) > tolerance;
            return differing;
        }

        int CoveredPixels(const Image& image, const Image& background)
        {
            return DifferingPixels(image, background, 1e-4f);
        }

        // Keeps both pictures of a failed comparison for a look (PPM, in the working directory).
        void SaveForInspection(const std::string& name, const Image& image)
        {
            std::ofstream file(name + ".ppm", std::ios::binary);
            file << "P6\n" << kWidth << " " << kHeight << "\n255\n";
            for (int y = kHeight - 1; y >= 0; --y)
                for (int x = 0; x < kWidth; ++x)
                {
                    const Pixel& p = image[y * kWidth + x];
                    for (float c : {p.r, p.g, p.b})
                        file.put(char(std::min(std::max(c, 0.0f), 1.0f) * 255.0f));
                }
        }

        // At most `allowed` pixels differ by more than tolerance; otherwise both pictures are saved.
        void ExpectSimilar(const Image& actual, const Image& expected, float tolerance, int allowed)
        {
            const int differing = DifferingPixels(actual, expected, tolerance);
            EXPECT_LE(differing, allowed) << "pictures saved as multilevel_actual.ppm and multilevel_expected.ppm";
            if (differing > allowed)
            {
                SaveForInspection("multilevel_actual", actual);
                SaveForInspection("multilevel_expected", expected);
            }
        }

        Image EmptyPicture()
        {
            // A triangle far behind the camera: every pixel shows the background.
            return NaiveImage({Triangle(0, 0, 100, 1, 0, 100, 0, 1, 100)});
        }
    }

    // Identity instances see exactly the stored triangles; only pixels where
    // two triangles tie for the nearest hit may differ.
    TEST(MultiLevelImage, IdentityInstancesMatchNaive)
    {
        const std::vector<TriangleRecord> scattered = ScatteredTriangles(3000, 7);
        const std::vector<TriangleRecord> ball = Sphere(0.6f, 24, 32);
        LibraryScene library(int(scattered.size() + ball.size()));
        library.AddInstance(library.AddNode(scattered, Lumivex::Node::Static));
        library.AddInstance(library.AddNode(ball, Lumivex::Node::Dynamic));
        Lumivex::Aggregate multiLevel(Lumivex::Aggregate::MultiLevel, &library.scene, "MultiBVH.conf");

        const Image expected = NaiveImage(Concatenated({scattered, ball}));
        const Image actual = Render(library, multiLevel);
        ASSERT_GT(CoveredPixels(expected, EmptyPicture()), kWidth * kHeight / 5) << "the scene must fill the view";
        ExpectSimilar(actual, expected, 1e-3f, kWidth * kHeight / 1000);
    }

    // Rotated, scaled and moved instances of two nodes against Naive over the
    // triangles moved on the host; float rounding of the two paths differs, so
    // a few silhouette pixels may flip.
    TEST(MultiLevelImage, PlacedInstancesMatchPreTransformedTriangles)
    {
        const std::vector<TriangleRecord> ball = Sphere(0.5f, 16, 24);
        const std::vector<TriangleRecord> cloud = ScatteredTriangles(1500, 11);
        const Matrix4 placements[] = {
            Placement(0, 1, 0, 0.7f, 1.0f, -1.2f, 0.0f, 0.0f),
            Placement(0.6f, 0.8f, 0.0f, 1.1f, 0.6f, 1.1f, 0.5f, 0.3f),
            Placement(0, 0, 1, -0.4f, 0.5f, 0.2f, -0.6f, 0.5f),
            Placement(1, 0, 0, 2.0f, 1.5f, 0.0f, 0.9f, -2.0f),
        };
        LibraryScene library(int(ball.size() + cloud.size()));
        const int ballNode = library.AddNode(ball, Lumivex::Node::Static);
        const int cloudNode = library.AddNode(cloud, Lumivex::Node::Static);
        library.AddInstance(ballNode, placements[0]);
        library.AddInstance(ballNode, placements[1]);
        library.AddInstance(cloudNode, placements[2]);
        library.AddInstance(cloudNode, placements[3]);
        Lumivex::Aggregate multiLevel(Lumivex::Aggregate::MultiLevel, &library.scene, "MultiBVH.conf");

        const Image expected = NaiveImage(Concatenated({Transformed(ball, placements[0]), Transformed(ball, placements[1]),
                                                        Transformed(cloud, placements[2]),
                                                        Transformed(cloud, placements[3])}));
        const Image actual = Render(library, multiLevel);
        ASSERT_GT(CoveredPixels(expected, EmptyPicture()), kWidth * kHeight / 5);
        ExpectSimilar(actual, expected, 0.02f, kWidth * kHeight / 100);
    }

    // Two instances with one world-box centroid share a top-level leaf; both
    // must be traced (a cross of two flattened spheres).
    TEST(MultiLevelImage, InstancesSharingATopLevelLeafAreAllTraced)
    {
        const std::vector<TriangleRecord> ball = Sphere(0.5f, 12, 16);
        Matrix4 wide = Matrix4::Identity(), tall = Matrix4::Identity();
        wide.m[0] = 2.5f;
        wide.m[5] = 0.3f;
        tall.m[0] = 0.3f;
        tall.m[5] = 2.5f;
        tall.m[10] = 0.5f;
        LibraryScene library(int(ball.size()));
        const int node = library.AddNode(ball, Lumivex::Node::Static);
        library.AddInstance(node, wide);
        library.AddInstance(node, tall);
        TestSupport::CapturedStdout console;
        Lumivex::Aggregate multiLevel(Lumivex::Aggregate::MultiLevel, &library.scene, "MultiBVH.conf");
        EXPECT_NE(console.End().find("toplevel leaf! (was 2)"), std::string::npos);

        const Image expected = NaiveImage(Concatenated({Transformed(ball, wide), Transformed(ball, tall)}));
        ExpectSimilar(Render(library, multiLevel), expected, 0.02f, kWidth * kHeight / 100);
    }

    // An instance of a node without triangles shows nothing and hides nothing.
    TEST(MultiLevelImage, InstancesOfEmptyNodesAreSkipped)
    {
        const std::vector<TriangleRecord> ball = Sphere(0.5f, 12, 16);
        LibraryScene library(int(ball.size()));
        const int empty = library.AddNode({}, Lumivex::Node::Static);
        library.AddInstance(empty);
        library.AddInstance(library.AddNode(ball, Lumivex::Node::Static));
        Lumivex::Aggregate multiLevel(Lumivex::Aggregate::MultiLevel, &library.scene, "MultiBVH.conf");
        ExpectSimilar(Render(library, multiLevel), NaiveImage(ball), 1e-3f, kWidth * kHeight / 1000);
    }

    // Moving an instance and rewriting Dynamic nodes take effect at Refresh.
    // Three Dynamic nodes with enough triangles are rebuilt on as many threads
    // as the processor has, up to three, so each helper's trees must reach the
    // device. The moved instance is the last of four, so every instance's
    // record must reach the device, not only the first.
    TEST(MultiLevelImage, RefreshShowsMovedInstancesAndRewrittenDynamicNodes)
    {
        constexpr int kSkinned = 3;
        const std::vector<TriangleRecord> ball = Sphere(0.5f, 16, 24);
        const std::vector<TriangleRecord> before[kSkinned] = {ScatteredTriangles(1200, 3), ScatteredTriangles(1200, 4),
                                                              ScatteredTriangles(1200, 7)};
        const std::vector<TriangleRecord> after[kSkinned] = {
            Transformed(ScatteredTriangles(1200, 5), Placement(0, 1, 0, 0.3f, 0.8f, 0.3f, 0.2f, 0.0f)),
            Transformed(ScatteredTriangles(1200, 6), Placement(1, 0, 0, 0.6f, 0.4f, -0.8f, -0.4f, 0.5f)),
            Transformed(ScatteredTriangles(1200, 8), Placement(0, 0, 1, 0.4f, 0.5f, 0.6f, 0.6f, -0.3f))};
        LibraryScene library(int(ball.size() + kSkinned * 1200));
        int skinned[kSkinned];
        for (int k = 0; k < kSkinned; ++k)
        {
            skinned[k] = library.AddNode(before[k], Lumivex::Node::Dynamic);
            library.AddInstance(skinned[k]);
        }
        const int ballNode = library.AddNode(ball, Lumivex::Node::Static);
        const int mover = library.AddInstance(ballNode, Placement(0, 1, 0, 0.0f, 1.0f, -1.5f, 0.0f, 0.0f));
        Lumivex::Aggregate multiLevel(Lumivex::Aggregate::MultiLevel, &library.scene, "MultiBVH.conf");
        const Image first = Render(library, multiLevel);

        const Matrix4 moved = Placement(1, 0, 0, 0.5f, 1.2f, 1.4f, 0.4f, 0.5f);
        library.instances[mover]->SetTransformation(const_cast<float*>(moved.m));
        for (int k = 0; k < kSkinned; ++k)
            library.SetTriangles(skinned[k], after[k]);
        multiLevel.Refresh();
        const Image second = Render(library, multiLevel);

        const Image expected = NaiveImage(Concatenated({Transformed(ball, moved), after[0], after[1], after[2]}));
        EXPECT_GT(DifferingPixels(first, second, 0.02f), kWidth * kHeight / 20) << "the picture must change";
        ExpectSimilar(second, expected, 0.02f, kWidth * kHeight / 100);
    }

    // A Dynamic node whose triangles leave their old box entirely must be seen
    // after one Refresh: the top level is built over the rebuilt tree's box,
    // not last frame's. Identity instances trace exactly what Naive traces.
    TEST(MultiLevelImage, RefreshPlacesMovedDynamicTrianglesAtOnce)
    {
        auto quad = [](float x0, float x1) {
            return std::vector<TriangleRecord>{Triangle(x0, 0, 0, x1, 0, 0, x1, 1, 0), Triangle(x0, 0, 0, x1, 1, 0, x0, 1, 0)};
        };
        const std::vector<TriangleRecord> fixed = quad(-5, -4);
        LibraryScene library(4);
        library.AddInstance(library.AddNode(fixed, Lumivex::Node::Static));
        const int mover = library.AddNode(quad(0, 1), Lumivex::Node::Dynamic);
        library.AddInstance(mover);
        Lumivex::Aggregate multiLevel(Lumivex::Aggregate::MultiLevel, &library.scene, "MultiBVH.conf");

        const std::vector<TriangleRecord> moved = quad(10, 11);
        library.SetTriangles(mover, moved);
        multiLevel.Refresh();
        const View overMovedQuad{{10.5f, 0.5f, 5.0f}, {10.5f, 0.5f, 0.0f}, 20.0f};
        const Image actual = Render(library, multiLevel, overMovedQuad);
        const Image expected = NaiveImage(Concatenated({fixed, moved}), overMovedQuad);
        ASSERT_GT(CoveredPixels(expected, NaiveImage(fixed, overMovedQuad)), kWidth * kHeight / 10);
        ExpectSimilar(actual, expected, 1e-4f, 0);
    }

    // A quad with (u, v) from 0 to 2, or from -2 to 0, shows a 4 x 2 texture
    // twice in each direction (the coordinates wrap inside the texture's atlas
    // rectangle, negative ones too). The texture is wider than tall, so that
    // each direction must be scaled by its own side. A second texture loaded
    // first puts the checker away from the atlas origin.
    TEST(MultiLevelImage, TexturesWrapInsideTheirAtlasRectangle)
    {
        struct Colour
        {
            bool red, green, blue;
        };
        const Colour R{true, false, false}, G{false, true, false}, B{false, false, true}, W{true, true, true};
        const Colour texels[2][4] = {{R, G, B, W}, {W, B, G, R}}; // [row][column], first row first
        for (const float uvOffset : {1.0f, -1.0f})
        {
            SCOPED_TRACE("(u, v) = (x, y) + " + std::to_string(uvOffset));
            const int checkerId = 3;
            TriangleRecord lower = Triangle(-1, -1, 0, 1, -1, 0, 1, 1, 0);
            TriangleRecord upper = Triangle(-1, -1, 0, 1, 1, 0, -1, 1, 0);
            for (TriangleRecord* record : {&lower, &upper})
                for (int c = 0; c < 3; ++c)
                {
                    record->texcoords[c].x = record->positions[c].x + uvOffset;
                    record->texcoords[c].y = record->positions[c].y + uvOffset;
                    std::memcpy(&record->texcoords[c].z, &checkerId, sizeof checkerId);
                }
            LibraryScene library(2);
            std::vector<unsigned char> black(16 * 16 * 4, 0);
            library.textures.LoadTexture(16, 16, black.data(), 0);
            std::vector<unsigned char> checker;
            for (const auto& row : texels)
                for (const Colour& texel : row)
                    checker.insert(checker.end(), {static_cast<unsigned char>(texel.red ? 255 : 0),
                                                   static_cast<unsigned char>(texel.green ? 255 : 0),
                                                   static_cast<unsigned char>(texel.blue ? 255 : 0), 255});
            library.textures.LoadTexture(4, 2, checker.data(), checkerId);
            library.AddInstance(library.AddNode({lower, upper}, Lumivex::Node::Static));
            Lumivex::Aggregate multiLevel(Lumivex::Aggregate::MultiLevel, &library.scene, "MultiBVH.conf");
            const View straight{{0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, 0.0f}, 60.0f};
            const Image image = Render(library, multiLevel, straight);

            // Pixel through world point (x, y, 0): row 0 is the bottom of the view.
            const float focal = (kHeight * 0.5f) / std::tan(30.0f * 3.1415927f / 180.0f);
            auto at = [&](float x, float y) {
                const int px = int(kWidth * 0.5f + focal * x / 3.0f);
                const int py = int(kHeight * 0.5f + focal * y / 3.0f);
                return image[py * kWidth + px];
            };
            // u = x ± 1 and v = y ± 1 wrap to [0, 1): the texel column is u's
            // quarter, the row v's half. Sampled at texel centres, both copies.
            for (int copyX = 0; copyX < 2; ++copyX)
                for (int copyY = 0; copyY < 2; ++copyY)
                    for (int row = 0; row < 2; ++row)
                        for (int column = 0; column < 4; ++column)
                        {
                            const float x = -1.0f + copyX + (column + 0.5f) / 4.0f;
                            const float y = -1.0f + copyY + (row + 0.5f) / 2.0f;
                            const Pixel pixel = at(x, y);
                            const Colour& expected = texels[row][column];
                            EXPECT_EQ(pixel.r > 0.1f, expected.red) << "at " << x << ", " << y;
                            EXPECT_EQ(pixel.g > 0.1f, expected.green) << "at " << x << ", " << y;
                            EXPECT_EQ(pixel.b > 0.1f, expected.blue) << "at " << x << ", " << y;
                        }
        }
    }
}

namespace MultiLevelTests
{
    // Triangle data is not checked on the host: a texture id at or past the
    // texture table's size shades white, as a negative id does, instead of
    // reading a rectangle past the table. Every texel of the atlas is red, so a
    // rectangle read from past the table would show red.
    TEST(MultiLevelImage, TextureIdsOutsideTheTableShadeWhite)
    {
        auto picture = [](int textureId) {
            TriangleRecord lower = Triangle(-1, -1, 0, 1, -1, 0, 1, 1, 0);
            TriangleRecord upper = Triangle(-1, -1, 0, 1, 1, 0, -1, 1, 0);
            for (TriangleRecord* record : {&lower, &upper})
                for (int c = 0; c < 3; ++c)
                {
                    record->texcoords[c].x = 0.5f * (record->positions[c].x + 1.0f);
                    record->texcoords[c].y = 0.5f * (record->positions[c].y + 1.0f);
                    std::memcpy(&record->texcoords[c].z, &textureId, sizeof textureId);
                }
            LibraryScene library(2); // a table of 8 ids over a 64 x 64 atlas
            std::vector<unsigned char> red(64 * 64 * 4, 0);
            for (std::size_t p = 0; p < red.size(); p += 4)
                red[p] = red[p + 3] = 255;
            library.textures.LoadTexture(64, 64, red.data(), 0);
            library.AddInstance(library.AddNode({lower, upper}, Lumivex::Node::Static));
            Lumivex::Aggregate multiLevel(Lumivex::Aggregate::MultiLevel, &library.scene, "MultiBVH.conf");
            return Render(library, multiLevel, View{{0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, 0.0f}, 60.0f});
        };
        const Image white = picture(-1);
        ASSERT_GT(DifferingPixels(picture(0), white, 0.05f), kWidth * kHeight / 10) << "id 0 must show red";
        for (const int id : {8, 9, 100000})
        {
            SCOPED_TRACE("texture id " + std::to_string(id));
            EXPECT_EQ(DifferingPixels(picture(id), white, 0.0f), 0);
        }
    }
}
