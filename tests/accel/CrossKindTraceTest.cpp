// Every aggregate kind traces the same image as the Naive kind, which tests
// every ray against every triangle. Pixels may differ only where the nearest
// hits tie (two triangles at the same distance, or a ray through an edge),
// since the kinds then legitimately pick different triangles.

#include "../lumivex/LumivexTestEnvironment.h"
#include "KernelShapeInUse.h"
#include "TestFiles.h"
#include "TraceScenes.h"

#include "Lumivex/Aggregates/Aggregate.h"
#include "Lumivex/Aggregates/AggregateFactory.h"
#include "Lumivex/Lumivex.h"
#include "Lumivex/Rays/RayRecord.h"
#include "Lumivex/Rays/RayGenerator.h"
#include "Lumivex/Render/RenderTarget.h"
#include "Lumivex/Render/Renderer.h"
#include "Lumivex/Scene/Node.h"
#include "Lumivex/Scene/Scene.h"
#include "Lumivex/Textures/AtlasImage.h"
#include "Lumivex/Textures/TexturePacker.h"
#include "../support/CapturedStdout.h"
#include "../support/TraceKinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    using namespace LumivexCore;
    using AccelTest::TempFile;
    using AccelTest::TraceScene;

    constexpr int kWidth = 160;
    constexpr int kHeight = 120;

    // Image size; the kernels trace tiles of pixels, so sizes that are not a
    // multiple of the tile leave partly covered tiles at two edges.
    struct Size
    {
        int width = kWidth, height = kHeight;
    };

    // One aggregate kind under test: its Aggregate::Type value and the
    // configuration it is built with (a file of the run-time directory, or a
    // text written to a temporary file). Add a row to compare another kind.
    struct KindCase
    {
        std::string name;
        int type;
        const char* runtimeConfig; // shipped file name, or null
        std::string configText;    // used when runtimeConfig is null
    };

    std::string BVHConfig(const char* mode)
    {
        return AccelTest::BVHConfigText(mode, 4, 12);
    }

    // Every hierarchy kind with its shipped configuration (MultiLevel over
    // one identity instance of the whole scene), then the BVH in every split mode.
    const std::vector<KindCase>& Kinds()
    {
        static const std::vector<KindCase> kinds = [] {
            std::vector<KindCase> rows;
            for (const TestSupport::TraceKind& kind : TestSupport::HierarchyKinds())
                rows.push_back({kind.name, kind.type, kind.config, ""});
            for (const char* mode : {"EQUAL_COUNTS", "MIDDLE", "SAH", "SPLIT_SAH", "HLBVH"})
                rows.push_back(
                    {std::string("Bounding ") + mode, Lumivex::Aggregate::Bounding, nullptr, BVHConfig(mode)});
            return rows;
        }();
        return kinds;
    }

    using LumivexCore::RayRecord;

    struct Image
    {
        std::vector<float4> pixels;
        std::vector<RayRecord> rays;
    };

    class TraceScenePipeline
    {
    public:
        // Changes the generated rays before the trace (origin.w is the near and
        // direction.w the far distance of a ray).
        using RayEdit = std::function<void(std::vector<RayRecord>& rays)>;

        explicit TraceScenePipeline(const TraceScene& source, Size size = {}, RayEdit edit = nullptr)
            : mSource(source), mSize(size), mEdit(edit)
        {
            const int slots = int(source.triangles.size()) * 3;
            TestSupport::CapturedStdout quiet;
            mScene = std::make_unique<Scene>(mContext, slots);
            mNode = std::make_unique<Node>(mScene.get(), slots, 0);
            mNode->SetData(&source.triangles.front().positions[0].x, slots);
            // Read only by MultiLevel: one identity instance, and an atlas
            // (white) for its texture lookups.
            mScene->CreateInstance(mNode->GetIndex());
            mAtlas = std::make_unique<AtlasImage>(mContext, 16, 16);
            mTextures = std::make_unique<TexturePacker>(mContext, 16, 16, 1, mAtlas.get());
            mScene->SetTextureManager(mTextures.get());
            quiet.End();
        }

        Image Render(int type, const std::string& configPath)
        {
            TestSupport::CapturedStdout quiet;
            std::unique_ptr<Aggregate> aggregate(CreateAggregate(type, mContext, mScene.get(), configPath.c_str()));
            quiet.End();
            RayGenerator rays(mContext);
            const int width = mSize.width, height = mSize.height;
            rays.SetCamera(mSource.eye, mSource.target, mSource.up, float(width) / float(height),
                           mSource.fieldOfView, width, height, 0.0f, 1000.0f);
            rays.Generate();
            Image image;
            image.rays.resize(size_t(width) * height);
            const size_t rayBytes = image.rays.size() * sizeof(RayRecord);
            mContext->GetQueue().enqueueReadBuffer(rays.GetRayBuffer(), CL_TRUE, 0, rayBytes, image.rays.data());
            if (mEdit)
            {
                mEdit(image.rays);
                mContext->GetQueue().enqueueWriteBuffer(rays.GetRayBuffer(), CL_TRUE, 0, rayBytes, image.rays.data());
            }
            RenderTarget target(mContext, width, height);
            GuardPixelsPastTheImage(target);
            Renderer renderer(mContext);
            renderer.Render(type, mScene.get(), aggregate.get(), &rays, &target);
            ExpectGuardUntouched(target);
            const float4* pixels = target.GetData();
            image.pixels.assign(pixels, pixels + size_t(width) * height);
            return image;
        }

        // Whether the nearest hit along the ray is ambiguous: two triangles
        // within a hair of the same distance, or a hit within a hair of an edge.
        bool NearestHitTies(const RayRecord& ray) const
        {
            const double eps = 1e-4;
            double nearest = INFINITY;
            std::vector<std::pair<double, double>> candidates; // distance, edge margin
            for (const TriangleRecord& triangle : mSource.triangles)
            {
                double margin, distance;
                if (!Intersect(ray, triangle, margin, distance) || margin < -eps)
                    continue;
                candidates.push_back({distance, margin});
                nearest = std::min(nearest, distance);
            }
            int close = 0;
            for (const auto& [distance, margin] : candidates)
                if (distance <= nearest * (1 + eps) + 1e-7)
                {
                    ++close;
                    if (std::fabs(margin) < eps)
                        return true;
                }
            return close >= 2;
        }

    private:
        // The target's pixels are followed by guard values that no kernel may
        // write: a lane past the right edge of a ragged tile would land there
        // on the last row.
        static constexpr size_t kGuardPixels = 64;
        static constexpr float4 kGuard{-7.0f, -7.0f, -7.0f, -7.0f};

        void GuardPixelsPastTheImage(RenderTarget& target)
        {
            const size_t pixels = size_t(target.GetWidth()) * target.GetHeight();
            const std::vector<float4> filled(pixels + kGuardPixels, kGuard);
            target.GetPixelBuffer() = cl::Buffer(mContext->GetContext(), CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                                                 filled.size() * sizeof(float4), const_cast<float4*>(filled.data()));
        }

        void ExpectGuardUntouched(RenderTarget& target)
        {
            const size_t pixels = size_t(target.GetWidth()) * target.GetHeight();
            std::vector<float4> guard(kGuardPixels);
            mContext->GetQueue().enqueueReadBuffer(target.GetPixelBuffer(), CL_TRUE, pixels * sizeof(float4),
                                                   kGuardPixels * sizeof(float4), guard.data());
            int written = 0;
            for (const float4& value : guard)
                written += !(value.x == kGuard.x && value.y == kGuard.y && value.z == kGuard.z && value.w == kGuard.w);
            EXPECT_EQ(written, 0) << "pixels written past the end of the image";
        }

        // Möller-Trumbore in double, independent of the kernels' test: the
        // smallest barycentric weight and the distance along the ray.
        static bool Intersect(const RayRecord& ray, const TriangleRecord& t, double& margin, double& distance)
        {
            const double o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
            const double d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
            double p[3][3];
            for (int k = 0; k < 3; ++k)
                p[k][0] = t.positions[k].x, p[k][1] = t.positions[k].y, p[k][2] = t.positions[k].z;
            double e1[3], e2[3], s[3];
            for (int a = 0; a < 3; ++a)
                e1[a] = p[1][a] - p[0][a], e2[a] = p[2][a] - p[0][a], s[a] = o[a] - p[0][a];
            auto cross = [](const double* a, const double* b, double* r) {
                r[0] = a[1] * b[2] - a[2] * b[1];
                r[1] = a[2] * b[0] - a[0] * b[2];
                r[2] = a[0] * b[1] - a[1] * b[0];
            };
            auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
            double pv[3], qv[3];
            cross(d, e2, pv);
            const double det = dot(e1, pv);
            if (std::fabs(det) < 1e-300)
                return false;
            const double u = dot(s, pv) / det;
            cross(s, e1, qv);
            const double v = dot(d, qv) / det;
            distance = dot(e2, qv) / det;
            margin = std::min({u, v, 1 - u - v});
            return distance > 0;
        }

        Context* mContext = &LumivexTest::TheContext();
        const TraceScene& mSource;
        Size mSize;
        RayEdit mEdit;
        std::unique_ptr<Scene> mScene;
        std::unique_ptr<Node> mNode;
        std::unique_ptr<AtlasImage> mAtlas;
        std::unique_ptr<TexturePacker> mTextures;
    };

    bool SameColour(const float4& a, const float4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

    // What the camera of `source` sees of an empty scene: its one triangle lies behind the eye.
    Image EmptyImage(const TraceScene& source, Size size = {}, TraceScenePipeline::RayEdit edit = nullptr)
    {
        TraceScene empty = source;
        const float4 behind = source.eye + (source.eye - source.target);
        TriangleRecord record{};
        record.positions[0] = behind;
        record.positions[1] = behind + float4{1, 0, 0, 0};
        record.positions[2] = behind + float4{0, 1, 0, 0};
        empty.triangles = {record};
        return TraceScenePipeline(empty, size, edit).Render(Lumivex::Aggregate::Naive, "");
    }

    // The configuration file of a kind: the shipped one, or its text written to *file.
    std::string ConfigPath(const KindCase& kind, std::optional<TempFile>& file)
    {
        if (kind.runtimeConfig != nullptr)
        {
            EXPECT_TRUE(std::filesystem::exists(kind.runtimeConfig))
                << kind.runtimeConfig << " is missing from the run-time directory";
            return kind.runtimeConfig;
        }
        file.emplace(kind.configText);
        return file->Path();
    }

    // Fails for every pixel of image that differs from reference (Naive's
    // image, or the other kernel shape's) where the nearest hit is not tied
    // (judged on the scene of tiePipeline).
    void ExpectSameBarTies(const TraceScenePipeline& tiePipeline, const Image& reference, const Image& image,
                           int width)
    {
        int ties = 0, mismatches = 0;
        for (size_t i = 0; i < image.pixels.size(); ++i)
        {
            if (SameColour(image.pixels[i], reference.pixels[i]))
                continue;
            if (tiePipeline.NearestHitTies(reference.rays[i]))
                ++ties;
            else if (++mismatches <= 5)
                ADD_FAILURE() << "pixel " << i % width << ", " << i / width << " differs from the reference image";
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_LT(ties, int(image.pixels.size()) / 100) << "suspiciously many tied pixels";
    }

    void ExpectEveryKindMatchesNaive(const TraceScene& source, Size size = {},
                                     TraceScenePipeline::RayEdit edit = nullptr)
    {
        TraceScenePipeline pipeline(source, size, edit);
        const Image reference = pipeline.Render(Lumivex::Aggregate::Naive, "");
        const Image background = EmptyImage(source, size, edit);
        int hits = 0;
        for (size_t i = 0; i < reference.pixels.size(); ++i)
            hits += !SameColour(reference.pixels[i], background.pixels[i]);
        ASSERT_GT(hits, int(reference.pixels.size()) / 5)
            << "the camera must see the scene for the comparison to mean anything";

        for (const KindCase& kind : Kinds())
        {
            SCOPED_TRACE(kind.name);
            std::optional<TempFile> file;
            const std::string path = ConfigPath(kind, file);
            ExpectSameBarTies(pipeline, reference, pipeline.Render(kind.type, path), size.width);
        }
    }

    // A random direction for every ray of the image's left half: packets whose
    // rays part at once beside packets that stay together.
    void ScatterLeftHalf(std::vector<RayRecord>& rays)
    {
        std::mt19937 random(4242);
        std::normal_distribution<float> gauss;
        const size_t width = 61; // the size the test below traces
        for (size_t i = 0; i < rays.size(); ++i)
        {
            if (i % width >= width / 2)
                continue;
            float x = gauss(random), y = gauss(random) - 0.5f, z = gauss(random) - 1.0f;
            const float length = std::sqrt(x * x + y * y + z * z);
            rays[i].direction = {x / length, y / length, z / length, rays[i].direction.w};
        }
    }

    // A different far distance for every ray (some rays end before the
    // scene, some inside it) and, for every seventh ray, a far distance not
    // beyond the near one, which leaves the search open.
    void VaryFarDistances(std::vector<RayRecord>& rays)
    {
        for (size_t i = 0; i < rays.size(); ++i)
        {
            const float far = 2.0f + float((i * 7919) % 1000) * 0.008f;
            rays[i].direction.w = i % 7 == 3 ? rays[i].origin.w : far;
        }
    }
}

TEST(CrossKindTrace, GeneratedSceneMatchesNaive)
{
    ExpectEveryKindMatchesNaive(AccelTest::GeneratedScene());
}

// Ragged tiles at the right and top edges, rays whose searches end at
// different distances, so that lanes of one packet leave it early, and
// scattered rays, which drag a packet down many paths at once.
TEST(CrossKindTrace, RaggedEdgesAndMixedFarDistancesMatchNaive)
{
    ExpectEveryKindMatchesNaive(AccelTest::GeneratedScene(), Size{157, 109});
    ExpectEveryKindMatchesNaive(AccelTest::GeneratedScene(), Size{61, 47}, VaryFarDistances);
    ExpectEveryKindMatchesNaive(AccelTest::GeneratedScene(), Size{61, 47}, ScatterLeftHalf);
}

// Trees of one leaf (the root itself) and of a few levels, which the trace
// kernels enter differently from a large tree's root.
TEST(CrossKindTrace, SmallTreesMatchNaive)
{
    for (int side : {1, 4})
    {
        SCOPED_TRACE(std::to_string(side) + " x " + std::to_string(side) + " quads");
        TraceScene grid;
        const float step = 2.0f / float(side);
        for (int row = 0; row < side; ++row)
            for (int column = 0; column < side; ++column)
            {
                const float x = -1.0f + float(column) * step, y = -1.0f + float(row) * step;
                const float z = 0.1f * float((row + column) % 2);
                TriangleRecord low{}, high{};
                low.positions[0] = {x, y, z, 1}, low.positions[1] = {x + step, y, z, 1};
                low.positions[2] = {x + step, y + step, z, 1};
                high.positions[0] = {x, y, z, 1}, high.positions[1] = {x + step, y + step, z, 1};
                high.positions[2] = {x, y + step, z, 1};
                grid.triangles.push_back(low);
                grid.triangles.push_back(high);
            }
        grid.eye = {0.3f, 0.2f, 2.5f, 1}, grid.target = {0, 0, 0, 1}, grid.up = {0, 1, 0, 0};
        grid.fieldOfView = 60;
        ExpectEveryKindMatchesNaive(grid, Size{61, 47});
    }
}

// Triangles that no ray can hit change no pixel of any kind: zero-area ones
// have non-finite transforms, which the kernels, built for finite math only,
// must reject without comparing them.
TEST(CrossKindTrace, DegenerateTrianglesChangeNothing)
{
    const TraceScene clean = AccelTest::GeneratedScene();
    TraceScene littered = clean;
    const std::vector<TriangleRecord> degenerate = AccelTest::DegenerateTriangles(2000, 99);
    littered.triangles.insert(littered.triangles.begin() + 1000, degenerate.begin(), degenerate.end());
    TraceScenePipeline cleanPipeline(clean), litteredPipeline(littered);
    const Image reference = cleanPipeline.Render(Lumivex::Aggregate::Naive, "");
    {
        SCOPED_TRACE("Naive");
        ExpectSameBarTies(cleanPipeline, reference, litteredPipeline.Render(Lumivex::Aggregate::Naive, ""), kWidth);
    }
    for (const KindCase& kind : Kinds())
    {
        SCOPED_TRACE(kind.name);
        std::optional<TempFile> file;
        const std::string path = ConfigPath(kind, file);
        ExpectSameBarTies(cleanPipeline, reference, litteredPipeline.Render(kind.type, path), kWidth);
    }
}

// From points inside a closed icosphere, rays aimed straight at its shared
// edges and vertices must all hit, for every kind: the triangle test may not
// leave a crack between neighbours (in the game: a background pixel blinking
// on a seam).
TEST(CrossKindTrace, ClosedMeshIsWatertightAlongSharedEdgesAndVertices)
{
    for (const int levels : {3, 4, 5, 6}) // 1,280 to 81,920 triangles
    {
        TraceScene sphere;
        sphere.triangles = AccelTest::Icosphere(10.0f, levels);
        sphere.eye = {0, 0, 0, 1};
        sphere.target = {0, 0, -1, 1};
        sphere.up = {0, 1, 0, 0};
        sphere.fieldOfView = 90.0f;
        SCOPED_TRACE(std::to_string(sphere.triangles.size()) + " triangles");
        // Each ray from one of a few points inside towards a corner or a point
        // on an edge of some triangle
        auto aimAtSeams = [&sphere](std::vector<RayRecord>& rays) {
            std::mt19937 random(77);
            std::uniform_real_distribution<float> along(0.0f, 1.0f), jitter(-3.0f, 3.0f);
            const float4 origins[] = {{0, 0, 0, 0}, {jitter(random), jitter(random), jitter(random), 0},
                                      {jitter(random), jitter(random), jitter(random), 0},
                                      {0.25f, -0.5f, 0.125f, 0}};
            for (size_t i = 0; i < rays.size(); ++i)
            {
                const TriangleRecord& t = sphere.triangles[(i * 7) % sphere.triangles.size()];
                const int corner = int(i % 3);
                const float4& a = t.positions[corner];
                const float4& b = t.positions[(corner + 1) % 3];
                const float f = i % 5 == 0 ? 0.0f : along(random); // every fifth ray at a vertex
                const float4 o = origins[(i / 3) % 4];
                float4 d = {a.x + f * (b.x - a.x) - o.x, a.y + f * (b.y - a.y) - o.y, a.z + f * (b.z - a.z) - o.z, 0};
                const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                rays[i].origin = {o.x, o.y, o.z, 0.0f};
                rays[i].direction = {d.x / length, d.y / length, d.z / length, 1e30f};
            }
        };
        TraceScenePipeline pipeline(sphere, Size{256, 200}, aimAtSeams);
        // A miss shows what every pixel of an empty scene shows
        const float4 background = EmptyImage(sphere).pixels.front();
        auto expectNoMiss = [&](const std::string& name, int type, const std::string& path) {
            SCOPED_TRACE(name);
            const Image image = pipeline.Render(type, path);
            int misses = 0;
            for (const float4& pixel : image.pixels)
                misses += SameColour(pixel, background);
            EXPECT_EQ(misses, 0);
        };
        expectNoMiss("Naive", Lumivex::Aggregate::Naive, "");
        for (const KindCase& kind : Kinds())
        {
            std::optional<TempFile> file;
            expectNoMiss(kind.name, kind.type, ConfigPath(kind, file));
        }
    }
}

// The kernels' two shapes (one tile of packets or one ray per work-item, a
// stack or a trail) trace every kind, Naive included, to the same image:
// where the packets part, at ragged edges and with the open far distance.
TEST(CrossKindTrace, BothKernelShapesTraceTheSameImages)
{
    struct View
    {
        const char* name;
        Size size;
        TraceScenePipeline::RayEdit edit;
    };
    const View views[] = {{"whole view", Size{157, 109}, nullptr},
                          {"scattered rays", Size{61, 47}, ScatterLeftHalf},
                          {"mixed far distances", Size{61, 47}, VaryFarDistances}};
    const TraceScene scene = AccelTest::GeneratedScene(); // the pipeline keeps a reference
    for (const View& view : views)
    {
        SCOPED_TRACE(view.name);
        TraceScenePipeline pipeline(scene, view.size, view.edit);
        std::vector<KindCase> kinds = Kinds();
        kinds.insert(kinds.begin(), KindCase{"Naive", Lumivex::Aggregate::Naive, nullptr, ""});
        for (const KindCase& kind : kinds)
        {
            SCOPED_TRACE(kind.name);
            std::optional<TempFile> file;
            const std::string path = kind.type == Lumivex::Aggregate::Naive ? "" : ConfigPath(kind, file);
            std::vector<Image> images;
            for (const KernelShape shape : AccelTest::kBothKernelShapes)
            {
                AccelTest::KernelShapeInUse inUse(shape);
                images.push_back(pipeline.Render(kind.type, path));
            }
            ExpectSameBarTies(pipeline, images[0], images[1], view.size.width);
        }
    }
}

// Two chains of triangles, at x = 3^i and at y = 3^j, whose every split
// peels off the farthest triangle: a tree some 40 levels deep (the traversal
// stack's limit is 64). Rays aimed at every triangle follow the longest paths
// down and back up, with pending children all the way (the GPU shape finds
// the nodes above again from its trail).
TEST(CrossKindTrace, DeepestTreesMatchNaive)
{
    constexpr int kPerChain = 21;
    TraceScene chains;
    for (int i = 0; i < 2 * kPerChain; ++i)
    {
        // Each triangle a fifth of its distance wide, so that it stays one in floats
        const float s = std::pow(3.0f, float(i % kPerChain));
        const bool alongY = i >= kPerChain;
        auto at = [alongY](float along, float across) {
            return alongY ? float4{across, along, 0, 1} : float4{along, across, 0, 1};
        };
        TriangleRecord record{};
        record.positions[0] = at(s, 0);
        record.positions[1] = at(s * 1.2f, 0);
        record.positions[2] = at(s, s * 0.2f);
        chains.triangles.push_back(record);
    }
    chains.eye = {0, 0, 5, 1}, chains.target = {0, 0, 0, 1}, chains.up = {0, 1, 0, 0};
    chains.fieldOfView = 60;
    // Ray i from in front of the chains through a point inside triangle i % 42
    auto aimAtTriangles = [&chains](std::vector<RayRecord>& rays) {
        for (size_t i = 0; i < rays.size(); ++i)
        {
            const TriangleRecord& t = chains.triangles[i % chains.triangles.size()];
            const float4 p0 = t.positions[0], p1 = t.positions[1], p2 = t.positions[2];
            const float a = 0.2f + float(i % 7) * 0.03f, b = 0.2f + float(i % 5) * 0.03f;
            const float4 target = {p0.x + a * (p1.x - p0.x) + b * (p2.x - p0.x),
                                   p0.y + a * (p1.y - p0.y) + b * (p2.y - p0.y), 0, 0};
            const float distance = std::max(p0.x, p0.y);
            const float4 origin = {target.x * 0.5f, target.y * 0.5f, distance * (1.0f + float(i % 3)), 0};
            float4 d = {target.x - origin.x, target.y - origin.y, target.z - origin.z, 0};
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            rays[i].origin = origin;
            rays[i].direction = {d.x / length, d.y / length, d.z / length, 1e30f};
        }
    };
    TraceScenePipeline pipeline(chains, Size{61, 47}, aimAtTriangles);
    const Image reference = pipeline.Render(Lumivex::Aggregate::Naive, "");
    const float4 background = EmptyImage(chains).pixels.front();
    int misses = 0;
    for (const float4& pixel : reference.pixels)
        misses += SameColour(pixel, background);
    ASSERT_EQ(misses, 0) << "every ray is aimed at a triangle";
    for (const int type : {int(Lumivex::Aggregate::Bounding), int(Lumivex::Aggregate::MultiLevel)})
    {
        SCOPED_TRACE(type == Lumivex::Aggregate::Bounding ? "Bounding" : "MultiLevel");
        TempFile config(AccelTest::BVHConfigText("MIDDLE", 1));
        ExpectSameBarTies(pipeline, reference, pipeline.Render(type, config.Path()), 61);
    }
}

TEST(CrossKindTrace, BunnyMatchesNaive)
{
    const TraceScene bunny = AccelTest::ModelScene(AccelTest::FindSceneFile("bunny/bun_zipper.ply"),
                                                   {-0.0169f, 0.12f, 0.36f, 1}, {-0.0169f, 0.105f, -0.0015f, 1}, 30);
    if (bunny.triangles.empty())
        GTEST_SKIP() << "bunny model not found";
    ExpectEveryKindMatchesNaive(bunny);
}

// Chains of small triangles whose every split, by the midpoint or by the
// SAH, peels off the farthest triangle (or some empty space), so that the
// tree is deeper than the kernels' traversal stack. Every hierarchy kind
// refuses such a tree (MultiLevel builds its node trees with the given
// configuration; the KD-tree's automatic depth limit is lifted). The BVH
// kinds get triangles at x = 3^i and at y = 3^j, i, j <= 37 (SAH with two
// buckets splits where MIDDLE does; farther out its surface areas pass the
// float range, and a node priced at no cost is halved); the refusal's advice
// names the mode in use and another. The SAH KD-tree stays about 30 levels
// deep there, and goes 73 deep on triangles at (s, s, s) for s = 2^-50 .. 2^49.
struct DeepTreeCase
{
    const char* name;
    int type;
    std::string configText;
    bool diagonal; // the chain along (1, 1, 1), else along x and y
    const char* splitMode; // the BVH kinds' mode, which the advice must not recommend; null for the KD-tree
};

void PrintTo(const DeepTreeCase& c, std::ostream* os) { *os << c.name; }

class TreeTooDeep : public testing::TestWithParam<DeepTreeCase>
{
};

TEST_P(TreeTooDeep, IsRefused)
{
    std::vector<TriangleRecord> triangles;
    auto add = [&triangles](float4 p0, float4 p1, float4 p2) {
        TriangleRecord record{};
        record.positions[0] = p0;
        record.positions[1] = p1;
        record.positions[2] = p2;
        triangles.push_back(record);
    };
    if (GetParam().diagonal)
        for (int i = -50; i < 50; ++i)
        {
            const float s = std::ldexp(1.0f, i);
            add({s, s, s, 1}, {s * 1.001f, s, s, 1}, {s, s * 1.001f, s * 1.001f, 1});
        }
    else
    {
        for (int i = 0; i <= 37; ++i)
        {
            const float x = std::pow(3.0f, float(i));
            add({x, 0, 0, 1}, {x + 0.1f, 0, 0, 1}, {x, 0.1f, 0, 1});
        }
        for (int j = 0; j <= 37; ++j)
        {
            const float y = std::pow(3.0f, float(j));
            add({0, y, 0, 1}, {0.1f, y, 0, 1}, {0, y + 0.1f, 0, 1});
        }
    }
    Context* context = &LumivexTest::TheContext();
    TestSupport::CapturedStdout quiet;
    Scene scene(context, int(triangles.size()) * 3);
    Node node(&scene, int(triangles.size()) * 3, 0);
    node.SetData(&triangles.front().positions[0].x, int(triangles.size()) * 3);
    scene.CreateInstance(node.GetIndex());
    TempFile config(GetParam().configText);
    try
    {
        std::unique_ptr<Aggregate> aggregate(CreateAggregate(GetParam().type, context, &scene, config.Path().c_str()));
        quiet.End();
        FAIL() << "a tree deeper than the traversal stack was accepted";
    }
    catch (const std::length_error& error)
    {
        quiet.End();
        const std::string message = error.what();
        EXPECT_NE(message.find("levels deep"), std::string::npos) << message;
        if (const char* mode = GetParam().splitMode)
        {
            EXPECT_NE(message.find("the split mode in use is \"" + std::string(mode) + "\": use \"EQUAL_COUNTS\""),
                      std::string::npos)
                << message;
            EXPECT_EQ(message.find("use \"" + std::string(mode) + "\""), std::string::npos)
                << "the advice names the mode in use: " << message;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    CrossKindTrace, TreeTooDeep,
    testing::Values(DeepTreeCase{"Bounding", Lumivex::Aggregate::Bounding, AccelTest::BVHConfigText("MIDDLE", 1),
                                 false, "MIDDLE"},
                    DeepTreeCase{"BoundingSAH", Lumivex::Aggregate::Bounding, AccelTest::BVHConfigText("SAH", 1, 2),
                                 false, "SAH"},
                    DeepTreeCase{"MultiLevel", Lumivex::Aggregate::MultiLevel, AccelTest::BVHConfigText("MIDDLE", 1),
                                 false, "MIDDLE"},
                    DeepTreeCase{"MultiLevelSAH", Lumivex::Aggregate::MultiLevel, AccelTest::BVHConfigText("SAH", 1, 2),
                                 false, "SAH"},
                    DeepTreeCase{"Spatial", Lumivex::Aggregate::Spatial,
                                 "KDTree\n{\n    MaxPrimsInNode = 1\n    MaxRecursionDepth = 200\n    SAH\n    {\n"
                                 "        TraversalCost = 1\n        IntersectCost = 20\n        EmptyBonus = 0.5\n"
                                 "    }\n}\n",
                                 true, nullptr}),
    [](const testing::TestParamInfo<DeepTreeCase>& info) { return std::string(info.param.name); });
