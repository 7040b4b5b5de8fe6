#pragma once

// A node of the game's world: a name, a local transform, an ordered list of
// owned children and at most one component per type. Entities are made known
// to the scene with Scene::AddEntity, which gives them their id.

#include <string>
#include <vector>

#include "Engine/Components/ComponentMap.h"
#include "Engine/Scene/Transform.h"

namespace Engine
{
    class alignas(16) Entity
    {
    public:
        // Called once when the entity is destroyed, with `destroyArgument`.
        using DestroyCallback = void (*)(void*);

        // With a parent, the new entity is appended to the parent's children.
        explicit Entity(const std::string& name, Entity* parent = nullptr);

        // Destroys the children, leaves the parent, runs the destroy callback,
        // then destroys the components.
        virtual ~Entity();

        Entity(const Entity&) = delete;
        Entity& operator=(const Entity&) = delete;

        // Transform first, then every component in ascending type id.
        virtual void Update(float dt);
        // Moves `child` here from its old parent (if any) and appends it.
        // Registration with the scene is separate (Scene::AddEntity).
        virtual void AddChild(Entity* child);
        // Drops every occurrence of `child`; destroys it when `destroy` is
        // true. The child's `parent` is left as it is.
        virtual void RemoveChild(Entity* child, bool destroy);
        virtual std::vector<Entity*>& GetChildren() { return children; }
        virtual Transform* GetTransform() { return &transform; }
        virtual ComponentMap& GetComponents() { return components; }
        // M_root * ... * M_parent * M_self from the cached local matrices.
        virtual Matrix4 GetWorldMatrix();

        Transform transform;
        ComponentMap components{this};
        Entity* parent = nullptr;
        std::vector<Entity*> children; // owned, insertion order
        std::string name;
        DestroyCallback destroyCallback = nullptr;
        void* destroyArgument = nullptr;
        int id = 0; // 0 until the scene registers the entity
    };
}
