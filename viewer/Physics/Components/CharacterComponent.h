#pragma once

#include <cstdint>
#include <memory>

#include "Engine/Components/Component.h"
#include "Physics/BodyRecords.h"

namespace Engine
{
    // Capsule size and step height of a kinematic character (player, enemies).
    class alignas(16) CharacterComponent : public Component
    {
    public:
        CharacterComponent(float radius, float height, float stepHeight, CharacterRecord* character)
            : radius(radius), height(height), stepHeight(stepHeight), character(character)
        {
        }

        bool QueryFlag() const override { return false; }
        void Update(float) override {}
        // Only the type name: the sizes are fixed by the game.
        std::string ToString() const override { return "CharacterComponent\n"; }
        void FromString(const std::string&) override {}

        float radius;
        float height;
        float stepHeight;
        int32_t reserved = 0; // always 0
        std::unique_ptr<CharacterRecord> character;
    };
}
