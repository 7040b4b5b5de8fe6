#pragma once

// Behaviour and data attached to an entity, at most one per component type.
// Every component has a line-oriented text form whose first line is its type
// name; no file stores it, it exists for inspection and round trips.

#include <string>

namespace Engine
{
    class alignas(16) Component
    {
    public:
        virtual ~Component() = default;
        // Unused by this system; every concrete component answers false.
        virtual bool QueryFlag() const = 0;
        virtual void Update(float dt) = 0;
        virtual std::string ToString() const = 0;
        virtual void FromString(const std::string& text) = 0;
    };
}
