/*
 * Saves and restores only the mass as text; a Bullet body that already exists keeps the mass it
 * was built with.
 */
#include "Physics/Components/RigidBodyComponent.h"

#include <sstream>

#include "Engine/Components/TextForm.h"

namespace Engine
{
    std::string RigidBodyComponent::ToString() const
    {
        std::ostringstream out;
        out << "RigidBodyComponent\n" << body->mass << '\n';
        return out.str();
    }

    void RigidBodyComponent::FromString(const std::string& text)
    {
        std::istringstream(LineAt(SplitLines(text), 1)) >> body->mass;
    }
}
