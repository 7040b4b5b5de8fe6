#pragma once

#include <memory>

#include "Engine/Components/Component.h"
#include "Physics/BodyRecords.h"

namespace Engine
{
    // Mass and placement record of a rigid body. The Bullet body itself is
    // created by StartPhysics and belongs to PhysicsWorld.
    class alignas(16) RigidBodyComponent : public Component
    {
    public:
        explicit RigidBodyComponent(RigidBodyRecord* body) : body(body) {}

        bool QueryFlag() const override { return false; }
        void Update(float) override {}
        // "RigidBodyComponent", then the mass.
        std::string ToString() const override;
        // Reads the mass from line 1.
        void FromString(const std::string& text) override;

        std::unique_ptr<RigidBodyRecord> body;
    };
}
