/*
 * Builds the world, hands out entity ids and runs the simulation step. AddEntity first settles the
 * parent, then assigns the id and registers, then recurses, so children registered along with an
 * entity get higher ids than it. Update steps physics before it visits the entities.
 */
#include "Engine/Scene/Scene.h"

#include "Engine/Cameras/CameraComponent.h"
#include "Engine/Components/MeshComponent.h"
#include "Physics/PhysicsWorld.h"

namespace Engine
{
    namespace
    {
        constexpr float PhysicsStep = 1.0f / 60.0f;
    }

    Scene::Scene() : root(std::make_unique<Entity>("Root")), physics(std::make_unique<PhysicsWorld>())
    {
        root->id = nextId++;
        registry.Register(root->id, root->name, root.get());
        ComponentTypeId<CameraComponent>();
        ComponentTypeId<MeshComponent>();
    }

    Scene::~Scene()
    {
        physics.reset();
        root.reset();
    }

    int Scene::AddEntity(Entity* entity, int parentId, bool keepParent)
    {
        if (!keepParent)
        {
            auto it = registry.byId.find(parentId);
            Entity* parentEntity = it != registry.byId.end() && it->second ? it->second : root.get();
            parentEntity->AddChild(entity);
        }

        int id = nextId++;
        entity->id = id;
        registry.Register(id, entity->name, entity);

        // These children already hang under `entity`; attaching them again would make AddChild
        // alter this very list during the loop, hence true.
        for (Entity* child : entity->GetChildren())
            AddEntity(child, id, true);
        return id;
    }

    Entity* Scene::FindEntity(const std::string& name) const
    {
        auto it = registry.byName.find(name);
        return it == registry.byName.end() ? nullptr : it->second;
    }

    void Scene::Update(float dt)
    {
        physics->Step(PhysicsStep);
        Walk([dt](Entity* entity) { entity->Update(dt); });
    }
}
