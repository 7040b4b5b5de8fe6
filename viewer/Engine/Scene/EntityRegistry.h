#pragma once

// Lookup tables of the entities known to the scene. Each map keeps the first
// entry registered under a key; `count` grows with every registration.

#include <cstdint>
#include <map>
#include <string>

namespace Engine
{
    class Entity;

    struct EntityRegistry
    {
        std::map<int, Entity*> byId;
        std::map<std::string, Entity*> byName;
        std::map<int, std::string> nameById;
        std::map<std::string, int> idByName;
        int64_t count = 0;

        void Register(int id, const std::string& name, Entity* entity)
        {
            byId.emplace(id, entity);
            byName.emplace(name, entity);
            nameById.emplace(id, name);
            idByName.emplace(name, id);
            ++count;
        }
    };
}
