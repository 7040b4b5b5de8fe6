#pragma once

#include <memory>

#include "Engine/Components/Component.h"
#include "Physics/Shapes.h"

namespace Engine
{
    // The collision shape of an entity that has a rigid body.
    class alignas(16) CollisionComponent : public Component
    {
    public:
        explicit CollisionComponent(Shape* shape) : shape(shape) {}

        bool QueryFlag() const override { return false; }
        void Update(float) override {}
        // "CollisionComponent", then the shape's lines.
        std::string ToString() const override;
        // Replaces the shape by a default one when the text names another
        // type, then hands lines 1 and 2 to the shape.
        void FromString(const std::string& text) override;

        std::unique_ptr<Shape> shape;
    };
}
