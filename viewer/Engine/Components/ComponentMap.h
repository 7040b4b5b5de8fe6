#pragma once

// The components of one entity, owned, keyed and iterated by ascending type id.

#include <map>
#include <stdexcept>
#include <utility>

#include "Engine/Components/Component.h"
#include "Engine/Components/ComponentTypeId.h"

namespace Engine
{
    class Entity;

    class ComponentMap
    {
    public:
        explicit ComponentMap(Entity* owner) : entity(owner) {}
        ~ComponentMap() { Clear(); }

        ComponentMap(const ComponentMap&) = delete;
        ComponentMap& operator=(const ComponentMap&) = delete;

        // Stores `component` under `typeId` and takes ownership. A component
        // already stored there is destroyed first.
        void Set(int typeId, Component* component);
        // Destroys the component stored under `typeId`, if any, and drops the entry.
        void Remove(int typeId);
        // Remove for every entry, lowest type id first.
        void Clear();

        // Allocates a T (16-byte aligned) from `args` and stores it.
        template <class T, class... Args>
        T* AddComponent(Args&&... args)
        {
            T* component = new T(std::forward<Args>(args)...);
            Set(ComponentTypeId<T>(), component);
            return component;
        }

        // The stored T; throws std::out_of_range("invalid map<K, T> key") when
        // the entity has none. Use HasComponent on entities that may lack it.
        template <class T>
        T* GetComponent() const
        {
            auto it = components.find(ComponentTypeId<T>());
            if (it == components.end())
                throw std::out_of_range("invalid map<K, T> key");
            return static_cast<T*>(it->second);
        }

        template <class T>
        bool HasComponent() const
        {
            return components.count(ComponentTypeId<T>()) != 0;
        }

        Entity* Owner() const { return entity; }
        auto begin() const { return components.begin(); }
        auto end() const { return components.end(); }
        size_t size() const { return components.size(); }

    private:
        std::map<int, Component*> components;
        Entity* entity;
    };
}
