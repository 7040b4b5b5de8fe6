/*
 * Builds the list of lights for one moment of the game from the cast and the eye's position. The
 * moon comes first, then the gun's flash while it lasts, then the fireballs and braziers whose
 * reach comes nearest the eye. Nothing is kept between calls, so the same inputs give the same
 * list.
 */
#include "Game/Lighting/ArenaLights.h"

#include "Game/Loop/Scoreboard.h"

#include <algorithm>
#include <cmath>

namespace Game
{
    // The index of a fire also sets its phase in Flicker and its order among equal ranks, so
    // reordering the table changes both.
    const std::array<Engine::Vector4, 8> BrazierFires = {{
        {-120.0f, 66.0f, -400.0f, 1.0f}, {120.0f, 66.0f, -400.0f, 1.0f},   // on the platform
        {-400.0f, 82.0f, -400.0f, 1.0f}, {400.0f, 82.0f, -400.0f, 1.0f},   // standing in the corners
        {-400.0f, 82.0f, 400.0f, 1.0f},  {400.0f, 82.0f, 400.0f, 1.0f},
        {-75.0f, 56.0f, -215.0f, 1.0f},  {75.0f, 56.0f, -215.0f, 1.0f},    // flanking the foot of the ramp
    }};

    namespace
    {
        constexpr size_t MaxLights = 16; // the library's Renderer::kMaxLights

        SceneLight Moonlight()
        {
            SceneLight moon;
            moon.point = false;
            moon.direction = Engine::Normalize3({-0.35f, 0.85f, 0.40f, 0.0f});
            moon.colour[0] = 0.30f, moon.colour[1] = 0.34f, moon.colour[2] = 0.46f;
            return moon;
        }

        SceneLight PointLight(const Engine::Vector4& position, float r, float g, float b, float radius, bool shadows)
        {
            SceneLight light;
            light.position = position;
            light.position.w = 1.0f;
            light.colour[0] = r, light.colour[1] = g, light.colour[2] = b;
            light.radius = radius;
            light.shadows = shadows;
            return light;
        }

        // How far the eye is from a light's reach: below 0 inside it.
        float Reach(const SceneLight& light, const Engine::Vector4& eye)
        {
            return Engine::Length3(light.position - eye) - light.radius;
        }
    }

    // The three weights add up to 1, so wave stays within -1 and 1 and the result within 0.70 and
    // 1.15. The phase per brazier keeps the fires from pulsing in step.
    float Flicker(float seconds, int brazier)
    {
        const float phase = 1.7f * static_cast<float>(brazier);
        const float wave = 0.55f * std::sin(9.1f * seconds + phase) + 0.30f * std::sin(23.3f * seconds + 2.3f * phase) +
                           0.15f * std::sin(3.7f * seconds + 0.7f * phase);
        return 0.925f + 0.225f * wave;
    }

    std::vector<SceneLight> ChooseLights(const Cast& cast, const LightingMoment& moment)
    {
        std::vector<SceneLight> lights{Moonlight()};
        lights[0].shadows = moment.moonShadows;
        if (moment.muzzleFlash > 0.0f)
        {
            // Fades in proportion to the time left: half of MuzzleFlashSeconds gives 0.5, so red
            // is 1.3. The min holds longer times at full strength.
            const float strength = std::min(1.0f, moment.muzzleFlash / MuzzleFlashSeconds);
            const Engine::Vector4 gun = moment.eye + moment.forward * 14.0f + Engine::Vector4{0.0f, -5.0f, 0.0f, 0.0f};
            lights.push_back(PointLight(gun, 2.6f * strength, 2.1f * strength, 1.4f * strength, MuzzleFlashRadius,
                                        false));
        }

        // Ranked by how near the eye their reach comes, fireballs as if 200
        // units nearer: they warn of what is coming
        struct Candidate
        {
            SceneLight light;
            float rank;
        };
        std::vector<Candidate> candidates;
        for (const Projectile* projectile : cast.activeList)
            if (projectile->active)
            {
                const SceneLight light = PointLight(projectile->position, 2.2f, 1.0f, 0.35f, FireballRadius, true);
                // A fireball whose reach ends 150 units short of the eye ranks -50, ahead of a
                // brazier whose light holds the eye 40 units deep (-40).
                candidates.push_back({light, Reach(light, moment.eye) - 200.0f});
            }
        for (size_t i = 0; i < BrazierFires.size(); ++i)
        {
            const float f = Flicker(moment.seconds, static_cast<int>(i));
            const SceneLight light = PointLight(BrazierFires[i], 1.5f * f, 0.72f * f, 0.28f * f, BrazierRadius, true);
            candidates.push_back({light, Reach(light, moment.eye)});
        }
        // Stable, so equal ranks keep fireballs before braziers and braziers in table order.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return a.rank < b.rank; });
        // The budget's lights with shadows, the next few without (no shadow
        // rays: they cost little)
        const size_t budget = static_cast<size_t>(std::max(0, moment.pointLightBudget));
        // The moon and flash spend none of the budget but do count towards MaxLights, leaving at
        // most 14 places when both are present. A budget of zero or less still admits the
        // unshadowed lights.
        for (size_t i = 0; i < candidates.size() && i < budget + UnshadowedPointLights && lights.size() < MaxLights;
             ++i)
        {
            lights.push_back(candidates[i].light);
            // Overrides the shadows set on the candidate: with a budget of 2, only the two best
            // ranked keep them.
            lights.back().shadows = i < budget;
        }
        return lights;
    }
}
