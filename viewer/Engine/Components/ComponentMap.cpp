/*
 * Owns components by type id and deletes them on replacement, removal or clearing.
 */
#include "Engine/Components/ComponentMap.h"

namespace Engine
{
    void ComponentMap::Set(int typeId, Component* component)
    {
        Component*& slot = components[typeId];
        // Storing the same pointer again must not delete it; a new slot starts null.
        if (slot != component)
            delete slot;
        slot = component;
    }

    void ComponentMap::Remove(int typeId)
    {
        auto it = components.find(typeId);
        if (it == components.end())
            return;
        Component* component = it->second;
        // The entry goes first, so the component's destructor cannot find itself in the map.
        components.erase(it);
        delete component;
    }

    void ComponentMap::Clear()
    {
        while (!components.empty())
            Remove(components.begin()->first);
    }
}
