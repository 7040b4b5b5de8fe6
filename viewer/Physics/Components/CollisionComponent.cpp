/*
 * Saves and restores a collision shape as text, leaving everything after the type name to the
 * shape itself.
 */
#include "Physics/Components/CollisionComponent.h"

#include <sstream>

#include "Engine/Components/TextForm.h"

namespace Engine
{
    std::string CollisionComponent::ToString() const
    {
        return "CollisionComponent\n" + (shape ? shape->ToString() : std::string());
    }

    void CollisionComponent::FromString(const std::string& text)
    {
        std::istringstream in(text);
        std::string typeName;
        int type = -1;
        in >> typeName >> type;
        if (!shape || type != shape->type)
            if (std::unique_ptr<Shape> replacement = MakeDefaultShape(type))
                shape = std::move(replacement);
        if (shape)
            shape->FromString(JoinTwoLines(SplitLines(text), 1));
    }
}
