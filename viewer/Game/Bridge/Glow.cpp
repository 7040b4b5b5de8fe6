#include "Game/Bridge/Glow.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Engine/Meshes/TriangleRecord.h"

namespace Game
{
    namespace
    {
        constexpr float FireEmission = 1.35f;
        constexpr float FireballEmission = 2.0f;
        constexpr float TrailEmission[TrailCopies] = {1.5f, 1.0f, 0.6f};
        constexpr float TrailScale[TrailCopies] = {0.8f, 0.62f, 0.45f};
        constexpr size_t FramesBetweenCopies = 2;
        // Farther in one frame than a fireball flies (1000 units a second) at 5 frames a second
        constexpr float JumpDistance = 200.0f;

        // Trails by the fireball instance they follow; never freed (see TrailCopies).
        std::map<Lumivex::Instance*, FireballTrail*>& Trails()
        {
            static auto* trails = new std::map<Lumivex::Instance*, FireballTrail*>;
            return *trails;
        }
    }

    bool IsLevelFire(const Engine::Entity& entity) { return entity.name == "Level_level_Fire"; }

    bool IsFireball(const Engine::Entity& entity)
    {
        // "Fireball_N_<mesh>": the mesh under the projectile's root "Fireball_N"
        return entity.name.rfind("Fireball_", 0) == 0 && entity.name.find('_', 9) != std::string::npos;
    }

    float EmissionOf(const Engine::Entity& entity)
    {
        if (IsLevelFire(entity))
            return FireEmission;
        return IsFireball(entity) ? FireballEmission : 0.0f;
    }

    void FlickerFlames(std::vector<float>& stream, float seconds)
    {
        const size_t triangles = stream.size() / Engine::RecordFloats;
        for (size_t t = 0; t < triangles; ++t)
        {
            float* record = stream.data() + t * Engine::RecordFloats;
            if (record[1] == record[5] && record[5] == record[9])
                continue; // the coals, flat on the bowl
            for (int corner = 0; corner < 3; ++corner)
            {
                float* p = record + 4 * corner;
                const float v = record[48 + 4 * corner + 1]; // height along the tongue, 0 .. 1
                // One phase per brazier (they stand 150 units apart and more)
                const float phase = 0.031f * p[0] + 0.027f * p[2];
                p[0] += v * v * 3.5f * std::sin(7.3f * seconds + phase);
                p[2] += v * v * 3.5f * std::cos(6.1f * seconds + 1.7f * phase);
                p[1] += v * 5.0f * std::sin(11.0f * seconds + 2.3f * phase) + v * 2.0f * std::sin(19.0f * seconds + phase);
            }
        }
    }

    FireballTrail::FireballTrail(Lumivex::Scene& scene, Lumivex::Node* node)
    {
        for (int k = 0; k < TrailCopies; ++k)
        {
            copies.push_back(new Lumivex::Instance(&scene, node));
            copies.back()->SetEmission(TrailEmission[k]);
        }
    }

    void FireballTrail::Follow(const Engine::Matrix4& world)
    {
        if (!history.empty() && history.front() == world)
            return; // standing still (the game paused): the trail holds too
        const Engine::Vector4 from{history.empty() ? 0.0f : history.front().m[12],
                                   history.empty() ? 0.0f : history.front().m[13],
                                   history.empty() ? 0.0f : history.front().m[14], 1.0f};
        const Engine::Vector4 to{world.m[12], world.m[13], world.m[14], 1.0f};
        if (Engine::Length3(to - from) > JumpDistance)
            history.clear(); // thrown, or parked: nothing to trail from where it was
        history.insert(history.begin(), world);
        if (history.size() > FramesBetweenCopies * TrailCopies + 1)
            history.pop_back();
        for (int k = 0; k < TrailCopies; ++k)
        {
            const size_t back = std::min(history.size() - 1, FramesBetweenCopies * static_cast<size_t>(k + 1));
            Engine::Matrix4 placed = history[back];
            for (int axis = 0; axis < 3; ++axis)
                for (int c = 0; c < 3; ++c)
                    placed.At(axis, c) *= TrailScale[k];
            copies[static_cast<size_t>(k)]->SetTransformation(placed.m);
        }
    }

    FireballTrail* TrailOf(Lumivex::Instance* instance)
    {
        auto found = Trails().find(instance);
        return found == Trails().end() ? nullptr : found->second;
    }

    void AddTrail(Lumivex::Instance* instance, Lumivex::Scene& scene)
    {
        Trails()[instance] = new FireballTrail(scene, instance->GetNode());
    }
}
