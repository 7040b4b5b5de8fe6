#pragma once

#include <cstdint>
#include <vector>

#include "Game/Actors/Sounds.h"

#include "Engine/Components/SkinningComponent.h"
#include "Engine/Scene/Entity.h"
#include "Physics/BodyRecords.h"

namespace Game
{
    enum EnemyState : int { Idle = 0, Wander = 1, Attack = 2, Dead = 3 };

    // Animation clips of the demon model, in ticks: index = clip number.
    struct DemonClip
    {
        float start;
        float end;
        bool loop;
    };
    constexpr DemonClip DemonClips[4] = {{0, 31, true}, {32, 72, true}, {73, 100, false}, {101, 122, false}};
    enum DemonClipIndex : uint32_t { IdleClip = 0, WanderClip = 1, AttackClip = 2, DeadClip = 3 };

    struct alignas(16) Enemy
    {
        Engine::Entity* entity = nullptr;
        std::vector<Engine::SkinningComponent*> animatedParts; // mesh order
        int alerted = 0;
        int state = Idle;
        float thinkInterval = 2.0f;
        float thinkTimer = 2.0f;
        float health = 100.0f;
        Engine::Vector4 walkVector{0.0f, 0.0f, 0.0f, 1.0f};
        Engine::Vector4 home{0.0f, 0.0f, 0.0f, 1.0f}; // where it stands at the start of a game
        // Yaw in radians, about +y, of the model (0: facing +z). The capsule
        // never turns; the model is turned by its root entity's rotation.
        float heading = 0.0f;
        SoundEffect dieSound;
        SoundEffect fireSound;
        SoundEffect hitSound;

        Engine::CharacterRecord* Character() const;
    };

    // Every animated part plays clip `index` from its start (from 0 when the
    // part has fewer clips).
    void SwitchClip(Enemy& enemy, uint32_t index);

    // The yaw that turns the model (facing +z at 0) to face along (x, z).
    float HeadingTowards(float x, float z);

    // Sets the heading and the root entity's rotation that shows it.
    void Face(Enemy& enemy, float heading);
}
