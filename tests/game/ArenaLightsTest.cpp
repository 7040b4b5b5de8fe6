// The game's choice of lights per frame and what glows: the moonlight always
// first, the light budget, fireballs ranked ahead of braziers, the muzzle
// flash only while it lasts, the braziers' flicker, and the flames' flicker
// moving tongues but not the coals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Game/Bridge/Glow.h"
#include "Game/Lighting/ArenaLights.h"
#include "Game/Lighting/LightBudget.h"
#include "Game/Loop/Scoreboard.h"
#include "Engine/Meshes/TriangleRecord.h"

using namespace Game;

namespace
{
    // Counts by the point flag, so the directional moonlight is left out.
    int PointLights(const std::vector<SceneLight>& lights)
    {
        return static_cast<int>(std::count_if(lights.begin(), lights.end(), [](const SceneLight& l) { return l.point; }));
    }

    // Looks along -z and leaves muzzleFlash at its default, so the light counts expected below
    // hold no flash unless a test sets one.
    LightingMoment MomentAt(const Engine::Vector4& eye, int budget)
    {
        LightingMoment moment;
        moment.eye = eye;
        moment.forward = {0.0f, 0.0f, -1.0f, 0.0f};
        moment.seconds = 2.5f;
        moment.pointLightBudget = budget;
        return moment;
    }
}

TEST(ArenaLights, MoonlightFirstThenTheBudgetOfNearestBraziers)
{
    Cast cast;
    // The empty cast leaves only braziers as point lights. Budgets past the eight braziers check
    // that the count stops there.
    for (int budget : {0, 1, 4, 8, 15})
    {
        const std::vector<SceneLight> lights = ChooseLights(cast, MomentAt({400.0f, 25.0f, 380.0f, 1.0f}, budget));
        ASSERT_FALSE(lights.empty());
        EXPECT_FALSE(lights[0].point) << "the moonlight, a directional light";
        EXPECT_TRUE(lights[0].shadows);
        // Four more lights than the budget, capped at eight: budgets 0, 1, 4, 8 and 15 give 4, 5,
        // 8, 8 and 8 point lights.
        EXPECT_EQ(std::min(budget + 4, 8), PointLights(lights)) << "budget " << budget;
        const int shadowed = static_cast<int>(
            std::count_if(lights.begin(), lights.end(), [](const SceneLight& l) { return l.point && l.shadows; }));
        // The budget counts shadowed lights alone: at 4 there are four with shadows and four
        // without, while at 15 all eight cast them.
        EXPECT_EQ(std::min(budget, 8), shadowed) << "budget " << budget << ", the rest without shadows";
        if (budget > 0)
        {
            EXPECT_FLOAT_EQ(400.0f, lights[1].position.x) << "the brazier in the eye's corner first";
            EXPECT_FLOAT_EQ(400.0f, lights[1].position.z);
        }
    }
}

TEST(ArenaLights, AFireballInFlightTakesABrazierPlaceAndTheFlashLastsItsTime)
{
    Cast cast;
    Projectile fireball;
    fireball.active = true;
    // About 139 units from the eye, whereas the corner brazier shares the eye's x and z. Ranking
    // by plain distance would put the brazier first.
    fireball.position = {350.0f, 30.0f, 250.0f, 1.0f}; // farther than the corner brazier, within the fireballs' lead
    // The list takes the fireball's address, so the fireball must outlive every ChooseLights call
    // below.
    cast.activeList.push_back(&fireball);
    LightingMoment moment = MomentAt({400.0f, 25.0f, 380.0f, 1.0f}, 1);
    std::vector<SceneLight> lights = ChooseLights(cast, moment);
    // The moonlight, one budgeted light and the unshadowed ones. With a budget of 1 the fireball
    // replaces a brazier in the shadowed place instead of adding to the total.
    ASSERT_EQ(2u + UnshadowedPointLights, lights.size());
    EXPECT_FLOAT_EQ(250.0f, lights[1].position.z) << "the fireball, although a brazier is nearer";
    EXPECT_TRUE(lights[1].shadows);

    moment.muzzleFlash = MuzzleFlashSeconds;
    lights = ChooseLights(cast, moment);
    ASSERT_EQ(3u + UnshadowedPointLights, lights.size()) << "the flash comes on top of the budget";
    // The flash comes straight after the moonlight and pushes the fireball off index 1, so code
    // that reads lights by index must allow for it.
    const SceneLight& flash = lights[1];
    EXPECT_FALSE(flash.shadows);
    EXPECT_LT(Engine::Length3(flash.position - moment.eye), 20.0f) << "at the gun";
    moment.muzzleFlash = 0.0f;
    EXPECT_EQ(2u + UnshadowedPointLights, ChooseLights(cast, moment).size()) << "and gone when its time is up";
}

TEST(ArenaLights, BraziersFlickerOutOfStep)
{
    // Both start outside the expected range of 0.7 to 1.15, so real samples replace them.
    float lowest = 10.0f, highest = 0.0f;
    int inStep = 0;
    // 600 frames at 60 per second cover ten seconds of flicker.
    for (int frame = 0; frame < 600; ++frame)
    {
        const float seconds = static_cast<float>(frame) / 60.0f;
        for (int brazier = 0; brazier < 8; ++brazier)
        {
            lowest = std::min(lowest, Flicker(seconds, brazier));
            highest = std::max(highest, Flicker(seconds, brazier));
        }
        // The comparison adds 0 or 1, counting the frames in which two neighbouring braziers are
        // almost equally bright. Crossing now and then is fine; the limit below is a tenth of the
        // frames.
        inStep += std::fabs(Flicker(seconds, 0) - Flicker(seconds, 1)) < 0.01f;
    }
    EXPECT_GE(lowest, 0.7f);
    EXPECT_LE(highest, 1.15f);
    EXPECT_GT(highest - lowest, 0.3f) << "a visible flicker";
    EXPECT_LT(inStep, 60);
}

TEST(Glow, FlamesFlickerAboveTheirBaseAndTheCoalsStay)
{
    // One triangle of a tongue (base corners at v = 0, tip at v = 1) and one flat coal triangle
    std::vector<float> stream(2 * Engine::RecordFloats, 0.0f);
    float* tongue = stream.data();
    const float corners[3][3] = {{0, 50, 0}, {5, 50, 0}, {2, 86, 0}};
    for (int c = 0; c < 3; ++c)
    {
        // Each corner's position takes four floats from the start of the record, and the fourth
        // stays 0.
        std::copy(corners[c], corners[c] + 3, tongue + 4 * c);
        // Texture coordinates start at float 48, again four to a corner, with v second. For the
        // tip, c = 2, that is float 57.
        tongue[48 + 4 * c + 1] = c == 2 ? 1.0f : 0.0f;
    }
    float* coal = stream.data() + Engine::RecordFloats;
    for (int c = 0; c < 3; ++c)
    {
        // The corners (0, 0), (1, 1) and (2, 4) in x and z make a real triangle, all at height 48.
        coal[4 * c] = static_cast<float>(c), coal[4 * c + 1] = 48.0f, coal[4 * c + 2] = static_cast<float>(c * c);
        // The same v above 0 at every corner, so a rule that moved whatever has v > 0 would shift
        // the coals and fail here.
        coal[48 + 4 * c + 1] = 0.5f;
    }
    const std::vector<float> before = stream;
    int tipMoves = 0;
    for (float seconds : {0.1f, 0.4f, 0.9f, 1.3f})
    {
        // FlickerFlames changes the stream in place, so each time starts from the untouched copy;
        // otherwise the shifts would add up.
        stream = before;
        FlickerFlames(stream, seconds);
        EXPECT_EQ(before[0], stream[0]);
        EXPECT_EQ(before[1], stream[1]) << "the base stays on the bowl";
        // Floats 8 and 9 are the tip's x and y. A change in either counts as one move, and all
        // four times must show one.
        tipMoves += stream[8] != before[8] || stream[9] != before[9];
        EXPECT_TRUE(std::equal(before.begin() + Engine::RecordFloats, before.end(), stream.begin() + Engine::RecordFloats))
            << "the coals stay";
    }
    EXPECT_EQ(4, tipMoves);
}

TEST(Glow, OnlyTheFireAndTheFireballsGlow)
{
    struct Case
    {
        const char* name;
        bool glows;
    } cases[] = {{"Level_level_Fire", true}, {"Fireball_12_plasma", true}, {"Fireball_12", false},
                 {"Level_level_Walls", false}, {"Enemy01_demon", false}};
    // The fireball's plain name must stay dark while its plasma part glows, so matching the prefix
    // alone is not enough. Only the sign of the emission is checked, not its strength.
    for (const Case& c : cases)
    {
        Engine::Entity entity(c.name);
        EXPECT_EQ(c.glows, EmissionOf(entity) > 0.0f) << c.name;
    }
}

TEST(LightBudget, AFixedBudgetStaysAnAutomaticOneFollowsTheFrameRate)
{
    // At 40 ms a frame, 25 per second, an automatic budget would step down; a fixed one must
    // ignore it.
    LightBudget fixed(2);
    for (int frame = 0; frame < 300; ++frame)
        fixed.Observe(40000);
    EXPECT_EQ(2, fixed.PointLights());
    EXPECT_TRUE(fixed.MoonShadows());

    // A budget of -1 selects the automatic mode, which starts at four lights.
    LightBudget automatic(-1);
    EXPECT_EQ(4, automatic.PointLights());
    // Every call feeds the same budget, so the checks below depend on the order of the runs.
    auto play = [&](int frames, int64_t microseconds) {
        for (int frame = 0; frame < frames; ++frame)
            automatic.Observe(microseconds);
    };
    play(30, 20000); // slower than 60 per second: a step down after half a second
    EXPECT_EQ(3, automatic.PointLights());
    // From 3, three steps reach no point lights and a fourth drops the moon's shadows.
    play(300, 20000); // and on down to the moonlight without shadows
    EXPECT_EQ(0, automatic.PointLights());
    EXPECT_FALSE(automatic.MoonShadows());
    play(30, 15000); // between 60 and 70 per second: it holds
    EXPECT_FALSE(automatic.MoonShadows());
    // On the way up the moon's shadows return before any point light.
    play(30, 10000); // faster than 70: a step up
    EXPECT_TRUE(automatic.MoonShadows());
    // Long enough to climb to the maximum, where it must stop.
    play(600, 10000);
    EXPECT_EQ(MaxAutoPointLights, automatic.PointLights());
}
