#pragma once

// The game's world: the entity tree under "Root", the entity registry and the
// physics world. One simulation step (Update) steps physics, then updates
// every entity, parents before children.

#include <memory>
#include <string>

#include "Engine/Scene/Entity.h"
#include "Engine/Scene/EntityRegistry.h"

namespace Engine
{
    class PhysicsWorld;

    class Scene
    {
    public:
        // Creates and registers "Root" (id 1) and an empty physics world.
        Scene();
        // Destroys the physics world, then the whole entity tree.
        ~Scene();

        Scene(const Scene&) = delete;
        Scene& operator=(const Scene&) = delete;

        // Registers `entity` and, recursively, its children; returns its id.
        // Unless `keepParent` is true the entity is first attached to the
        // entity registered as `parentId`, or to the root when there is none.
        int AddEntity(Entity* entity, int parentId, bool keepParent);

        // The first entity registered under `name`, or null.
        Entity* FindEntity(const std::string& name) const;

        // One simulation step: physics by a fixed 1/60 s, then every entity
        // with `dt` from an explicit stack (last child of a list first).
        void Update(float dt);

        // Builds the physics objects of every entity and starts the simulation.
        void StartPhysics();
        // Stops the simulation and destroys every physics object.
        void StopPhysics();

        Entity* Root() const { return root.get(); }
        int64_t EntityCount() const { return registry.count; }
        PhysicsWorld* Physics() const { return physics.get(); }
        bool PhysicsRunning() const { return physicsRunning != 0; }

        // Calls `visit` for every entity in update order (parents first, last child first).
        template <class Visit>
        void Walk(Visit visit) const;

        int nextId = 1;
        EntityRegistry registry;
        std::unique_ptr<Entity> root;
        std::unique_ptr<PhysicsWorld> physics;
        int physicsRunning = 0;
    };

    template <class Visit>
    void Scene::Walk(Visit visit) const
    {
        std::vector<Entity*> stack{root.get()};
        while (!stack.empty())
        {
            Entity* entity = stack.back();
            stack.pop_back();
            for (Entity* child : entity->GetChildren())
                stack.push_back(child);
            visit(entity);
        }
    }
}
