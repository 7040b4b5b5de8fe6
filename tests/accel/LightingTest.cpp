// The renderer's lights, every aggregate kind alike, against the shading
// model computed on the host: a point light over a floor (its falloff and its
// radius), a box's shadow on the floor against what an occlusion query says
// from the same floor points, emissive instances, going back to the shading
// without lights, and the lights the exported call refuses.

#include "../lumivex/LumivexTestEnvironment.h"
#include "TraceScenes.h"

#include "Lumivex/Aggregates/Aggregate.h"
#include "Lumivex/Aggregates/AggregateFactory.h"
#include "Lumivex/Lumivex.h"
#include "Lumivex/Queries/RayQuery.h"
#include "Lumivex/Rays/RayGenerator.h"
#include "Lumivex/Rays/RayRecord.h"
#include "Lumivex/Render/FrameLights.h"
#include "Lumivex/Render/RenderTarget.h"
#include "Lumivex/Render/Renderer.h"
#include "Lumivex/Scene/Node.h"
#include "Lumivex/Scene/Scene.h"
#include "Lumivex/Textures/AtlasImage.h"
#include "Lumivex/Textures/TexturePacker.h"
#include "../support/CapturedStdout.h"
#include "../support/TraceKinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace
{
    using namespace LumivexCore;
    using Kind = TestSupport::TraceKind;

    const auto Triangle = &AccelTest::UntexturedTriangle;

    // The floor y = 0 over [-4, 4] in x and z: two triangles.
    std::vector<TriangleRecord> Floor()
    {
        return {Triangle({-4, 0, -4, 1}, {4, 0, -4, 1}, {4, 0, 4, 1}),
                Triangle({-4, 0, -4, 1}, {4, 0, 4, 1}, {-4, 0, 4, 1})};
    }

    // The box [lo, hi]: twelve triangles.
    std::vector<TriangleRecord> Box(float4 lo, float4 hi)
    {
        auto corner = [&](int c) -> float4 {
            return {(c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z, 1};
        };
        const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        std::vector<TriangleRecord> box;
        for (const auto& f : faces)
        {
            box.push_back(Triangle(corner(f[0]), corner(f[1]), corner(f[2])));
            box.push_back(Triangle(corner(f[0]), corner(f[2]), corner(f[3])));
        }
        return box;
    }

    LightRecord PointLight(float4 position, float radius, float4 colour, bool shadows)
    {
        return {{position.x, position.y, position.z, 1}, {0, 0, 0, radius},
                {colour.x, colour.y, colour.z, shadows ? 1.0f : 0.0f}};
    }

    const int kWidth = 64, kHeight = 48;

    // Each group of triangles one node with one instance of the given
    // emission, traced by one kind from above the floor; the image, the
    // camera's rays, and the closest hit of each ray.
    struct LitPicture
    {
        std::vector<float4> pixels;
        std::vector<RayRecord> rays;
        std::vector<QueryHitRecord> hits;
    };

    class LitScene
    {
    public:
        LitScene(const Kind& kind, const std::vector<std::vector<TriangleRecord>>& groups,
                 const std::vector<float>& emissions = {})
            : mKind(kind), mContext(&LumivexTest::TheContext())
        {
            int slots = 0;
            for (const auto& group : groups)
                slots += int(group.size()) * 3;
            TestSupport::CapturedStdout quiet;
            mScene = std::make_unique<Scene>(mContext, slots);
            for (size_t g = 0; g < groups.size(); ++g)
            {
                const int groupSlots = int(groups[g].size()) * 3;
                mNodes.push_back(std::make_unique<Node>(mScene.get(), groupSlots, 0));
                mNodes.back()->SetData(const_cast<float*>(&groups[g].front().positions[0].x), groupSlots);
                const int instance = mScene->CreateInstance(mNodes.back()->GetIndex());
                mScene->SetInstanceEmission(instance, g < emissions.size() ? emissions[g] : 0.0f);
            }
            mAtlas = std::make_unique<AtlasImage>(mContext, 16, 16);
            mTextures = std::make_unique<TexturePacker>(mContext, 16, 16, 1, mAtlas.get());
            mScene->SetTextureManager(mTextures.get());
            mAggregate.reset(CreateAggregate(kind.type, mContext, mScene.get(), kind.config));
            quiet.End();
        }

        LitPicture Render(Renderer& renderer)
        {
            RayGenerator rays(mContext);
            rays.SetCamera({0, 4, 5, 1}, {0, 0, 0, 1}, {0, 1, 0, 0}, float(kWidth) / kHeight, 60.0f, kWidth, kHeight,
                           0.0f, 1000.0f);
            rays.Generate();
            RenderTarget target(mContext, kWidth, kHeight);
            renderer.Render(mKind.type, mScene.get(), mAggregate.get(), &rays, &target);
            LitPicture picture;
            const float4* pixels = target.GetData();
            picture.pixels.assign(pixels, pixels + kWidth * kHeight);
            picture.rays.resize(picture.pixels.size());
            mContext->GetQueue().enqueueReadBuffer(rays.GetRayBuffer(), CL_TRUE, 0,
                                                   picture.rays.size() * sizeof(RayRecord), picture.rays.data());
            picture.hits = Query(picture.rays, false);
            return picture;
        }

        void RenderInto(Renderer& renderer, RayGenerator& rays, RenderTarget& target)
        {
            renderer.Render(mKind.type, mScene.get(), mAggregate.get(), &rays, &target);
        }

        std::vector<QueryHitRecord> Query(const std::vector<RayRecord>& rays, bool anyHit)
        {
            std::vector<QueryHitRecord> hits(rays.size());
            RayQuery query(mContext);
            query.Trace(mKind.type, mAggregate.get(), rays.data(), hits.data(), rays.size(), anyHit);
            return hits;
        }

    private:
        Kind mKind;
        Context* mContext;
        std::unique_ptr<Scene> mScene;
        std::vector<std::unique_ptr<Node>> mNodes;
        std::unique_ptr<AtlasImage> mAtlas;
        std::unique_ptr<TexturePacker> mTextures;
        std::unique_ptr<Aggregate> mAggregate;
    };

    // The model on the host for a white surface of up-facing normal n = (0, 1, 0):
    // the sky/ground ambient, and a point light's colour x N.L x falloff.
    float4 Ambient() { return {0.22f, 0.25f, 0.30f, 1}; }

    double PointLightWeight(const float4& point, const LightRecord& light)
    {
        const double dx = light.position.x - point.x, dy = light.position.y - point.y,
                     dz = light.position.z - point.z;
        const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        const double radius = light.direction.w;
        const double fade = std::max(0.0, 1.0 - (distance * distance) / (radius * radius));
        return std::max(0.0, dy / distance) * fade * fade;
    }

    float4 PointOf(const RayRecord& ray, float t)
    {
        return {ray.origin.x + t * ray.direction.x, ray.origin.y + t * ray.direction.y,
                ray.origin.z + t * ray.direction.z, 1};
    }

    class Lighting : public testing::TestWithParam<Kind>
    {
    };

    std::string KindName(const testing::TestParamInfo<Kind>& info) { return info.param.name; }
}

// A point light over the bare floor: every pixel is the ambient plus the
// light's colour weighted by N.L and the falloff, which reaches 0 at the
// radius: some pixels lie beyond it and show the ambient alone.
TEST_P(Lighting, PointLightOverAFloorFallsOffToItsRadius)
{
    LitScene scene(GetParam(), {Floor()});
    const LightRecord light = PointLight({0.5f, 1.0f, 0.5f, 1}, 3.0f, {0.9f, 0.7f, 0.5f, 1}, true);
    Renderer renderer(&LumivexTest::TheContext());
    renderer.SetLights({light});
    const LitPicture picture = scene.Render(renderer);

    int lit = 0, beyond = 0;
    for (size_t i = 0; i < picture.pixels.size(); ++i)
    {
        if (picture.hits[i].triangle < 0)
            continue; // past the floor's far edge
        const double weight = PointLightWeight(PointOf(picture.rays[i], picture.hits[i].t), light);
        (weight > 0 ? lit : beyond) += 1;
        const float4& pixel = picture.pixels[i];
        EXPECT_NEAR(pixel.x, Ambient().x + light.colour.x * weight, 2e-3) << "pixel " << i;
        EXPECT_NEAR(pixel.y, Ambient().y + light.colour.y * weight, 2e-3) << "pixel " << i;
        EXPECT_NEAR(pixel.z, Ambient().z + light.colour.z * weight, 2e-3) << "pixel " << i;
    }
    EXPECT_GT(lit, 500);
    EXPECT_GT(beyond, 200);
}

// A box on the floor under a point light: a floor pixel is lit exactly where
// an occlusion query from its point (just off the floor) towards the light
// finds nothing, and then shaded as on the bare floor.
TEST_P(Lighting, BoxShadowOnTheFloorIsWhereOcclusionQueriesSayItIs)
{
    const std::vector<TriangleRecord> floor = Floor();
    LitScene scene(GetParam(), {floor, Box({-0.5f, 0, -0.5f, 1}, {0.5f, 1, 0.5f, 1})});
    const LightRecord light = PointLight({1.5f, 2.0f, -1.0f, 1}, 20.0f, {0.8f, 0.8f, 0.8f, 1}, true);
    Renderer renderer(&LumivexTest::TheContext());
    renderer.SetLights({light});
    const LitPicture picture = scene.Render(renderer);

    std::vector<size_t> floorPixels;
    std::vector<RayRecord> towardsLight;
    for (size_t i = 0; i < picture.pixels.size(); ++i)
    {
        // The floor is node 0: its triangles come first in every kind's numbering
        if (picture.hits[i].triangle < 0 || picture.hits[i].triangle >= int(floor.size()))
            continue;
        const float4 point = PointOf(picture.rays[i], picture.hits[i].t);
        const float offset = 1e-4f * (std::max({std::fabs(point.x), std::fabs(point.y), std::fabs(point.z)}) +
                                      picture.hits[i].t);
        RayRecord ray{};
        ray.origin = {point.x, point.y + offset, point.z, 0.0f};
        const float4 to = {light.position.x - ray.origin.x, light.position.y - ray.origin.y,
                           light.position.z - ray.origin.z, 0};
        const float distance = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
        ray.direction = {to.x / distance, to.y / distance, to.z / distance, distance - offset};
        floorPixels.push_back(i);
        towardsLight.push_back(ray);
    }
    const std::vector<QueryHitRecord> occluded = scene.Query(towardsLight, true);

    int shadowed = 0, unlike = 0;
    for (size_t k = 0; k < floorPixels.size(); ++k)
    {
        const size_t i = floorPixels[k];
        const bool inShadow = occluded[k].triangle >= 0;
        shadowed += inShadow;
        const double weight =
            inShadow ? 0.0 : PointLightWeight(PointOf(picture.rays[i], picture.hits[i].t), light);
        const float4& pixel = picture.pixels[i];
        unlike += std::fabs(pixel.x - (Ambient().x + light.colour.x * weight)) > 2e-3 ||
                  std::fabs(pixel.z - (Ambient().z + light.colour.z * weight)) > 2e-3;
    }
    EXPECT_EQ(unlike, 0) << "of " << floorPixels.size() << " floor pixels";
    EXPECT_GT(shadowed, 60);
    EXPECT_GT(int(floorPixels.size()) - shadowed, 1000);
}

// Lights set back to none give exactly the image without lights again, with
// the same rays: no light is left behind in them.
TEST_P(Lighting, NoLightsAgainGiveTheUnlitImage)
{
    LitScene scene(GetParam(), {Floor(), Box({-0.5f, 0, -0.5f, 1}, {0.5f, 1, 0.5f, 1})});
    Renderer renderer(&LumivexTest::TheContext());
    const LitPicture unlit = scene.Render(renderer);
    renderer.SetLights({PointLight({1.5f, 2.0f, -1.0f, 1}, 20.0f, {0.8f, 0.8f, 0.8f, 1}, true)});
    const LitPicture lit = scene.Render(renderer);
    renderer.SetLights({});
    const LitPicture again = scene.Render(renderer);
    int changed = 0, same = 0;
    for (size_t i = 0; i < unlit.pixels.size(); ++i)
    {
        changed += std::memcmp(&unlit.pixels[i], &lit.pixels[i], sizeof(float4)) != 0;
        same += std::memcmp(&unlit.pixels[i], &again.pixels[i], sizeof(float4)) == 0;
    }
    EXPECT_GT(changed, 1000);
    EXPECT_EQ(same, int(unlit.pixels.size()));
}

// A directional light without shadows lights the floor and the box's top
// alike, N.L everywhere; with shadows the floor behind the box darkens.
TEST_P(Lighting, DirectionalLightShadowsOnlyWhenAsked)
{
    LitScene scene(GetParam(), {Floor(), Box({-0.5f, 0, -0.5f, 1}, {0.5f, 1, 0.5f, 1})});
    const float s = 1.0f / std::sqrt(3.0f);
    LightRecord light = {{0, 0, 0, 0}, {s, s, -s, 0}, {0.5f, 0.5f, 0.5f, 0}};
    Renderer renderer(&LumivexTest::TheContext());
    renderer.SetLights({light});
    const LitPicture open = scene.Render(renderer);
    light.colour.w = 1;
    renderer.SetLights({light});
    const LitPicture shadowed = scene.Render(renderer);
    int floorLit = 0, darker = 0;
    for (size_t i = 0; i < open.pixels.size(); ++i)
    {
        if (open.hits[i].triangle < 0 || open.hits[i].triangle >= 2)
            continue;
        ++floorLit;
        EXPECT_NEAR(open.pixels[i].x, Ambient().x + 0.5 * s, 2e-3);
        darker += shadowed.pixels[i].x < open.pixels[i].x - 0.1f;
    }
    EXPECT_GT(floorLit, 1000);
    EXPECT_GT(darker, 60);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, Lighting, testing::ValuesIn(TestSupport::TraceKinds()), KindName);

// An emissive box around a point light: the box shows its white texture
// times the factor, unlit, and the floor round it is lit through it.
TEST(LightingEmission, EmissiveInstanceGlowsUnlitAndCastsNoShadow)
{
    LitScene scene(TestSupport::TraceKindOf(Lumivex::Aggregate::MultiLevel),
                   {Floor(), Box({-0.5f, 0.5f, -0.5f, 1}, {0.5f, 1.5f, 0.5f, 1})}, {0.0f, 2.0f});
    const LightRecord light = PointLight({0, 1, 0, 1}, 3.0f, {1, 1, 1, 1}, true);
    Renderer renderer(&LumivexTest::TheContext());
    renderer.SetLights({light});
    const LitPicture picture = scene.Render(renderer);
    int glowing = 0, floorLit = 0;
    for (size_t i = 0; i < picture.pixels.size(); ++i)
    {
        const float4& pixel = picture.pixels[i];
        if (picture.hits[i].instance == 1)
        {
            ++glowing;
            EXPECT_EQ(pixel.x, 2.0f);
            EXPECT_EQ(pixel.y, 2.0f);
            EXPECT_EQ(pixel.z, 2.0f);
            continue;
        }
        const double weight = PointLightWeight(PointOf(picture.rays[i], picture.hits[i].t), light);
        if (weight <= 0.01)
            continue;
        ++floorLit;
        EXPECT_NEAR(pixel.x, Ambient().x + weight, 2e-3) << "pixel " << i;
    }
    EXPECT_GT(glowing, 50);
    EXPECT_GT(floorLit, 300);
}

// What SetLights refuses.
TEST(LightingArguments, SetLightsRefusesBadLights)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Lumivex::Light good = {Lumivex::Light::Point, {0, 1, 0}, {0, 0, 0}, {1, 1, 1}, 2.0f, true};
    struct Case
    {
        const char* what;
        Lumivex::Light light;
    };
    const Case cases[] = {
        {"unknown kind", {Lumivex::Light::Kind(7), {0, 1, 0}, {0, 0, 0}, {1, 1, 1}, 2.0f, true}},
        {"NaN position", {Lumivex::Light::Point, {nan, 1, 0}, {0, 0, 0}, {1, 1, 1}, 2.0f, true}},
        {"negative colour", {Lumivex::Light::Point, {0, 1, 0}, {0, 0, 0}, {1, -1, 1}, 2.0f, true}},
        {"zero radius", {Lumivex::Light::Point, {0, 1, 0}, {0, 0, 0}, {1, 1, 1}, 0.0f, true}},
        {"infinite radius", {Lumivex::Light::Point, {0, 1, 0}, {0, 0, 0}, {1, 1, 1}, INFINITY, true}},
        {"no direction", {Lumivex::Light::Directional, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0.0f, true}},
    };
    Lumivex::Renderer renderer;
    for (const Case& c : cases)
    {
        const Lumivex::Light lights[2] = {good, c.light};
        EXPECT_THROW(renderer.SetLights(lights, 2), std::invalid_argument) << c.what;
    }
    std::vector<Lumivex::Light> many(Lumivex::Renderer::kMaxLights + 1, good);
    EXPECT_THROW(renderer.SetLights(many.data(), int(many.size())), std::invalid_argument);
    EXPECT_THROW(renderer.SetLights(many.data(), -1), std::invalid_argument);
    EXPECT_THROW(renderer.SetLights(nullptr, 1), std::invalid_argument);
    EXPECT_NO_THROW(renderer.SetLights(nullptr, 0));
    EXPECT_NO_THROW(renderer.SetLights(many.data(), Lumivex::Renderer::kMaxLights));
}

// The lights ride in the rays, so an image too small to carry them is refused.
TEST(LightingArguments, RenderRefusesAnImageTooSmallForItsLights)
{
    LitScene scene(TestSupport::TraceKindOf(Lumivex::Aggregate::Bounding), {Floor()});
    Renderer renderer(&LumivexTest::TheContext());
    renderer.SetLights(std::vector<LightRecord>(16, PointLight({0, 1, 0, 1}, 2.0f, {1, 1, 1, 1}, false)));
    Context* context = &LumivexTest::TheContext();
    RayGenerator rays(context);
    rays.SetCamera({0, 4, 5, 1}, {0, 0, 0, 1}, {0, 1, 0, 0}, 1.0f, 60.0f, 4, 4, 0.0f, 1000.0f);
    rays.Generate();
    RenderTarget target(context, 4, 4);
    EXPECT_EQ(RaysCarryingLights(16), 98);
    EXPECT_THROW(scene.RenderInto(renderer, rays, target), std::logic_error);
}
