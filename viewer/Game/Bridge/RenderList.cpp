#include "Game/Bridge/RenderList.h"

#include <utility>

#include "Engine/Cameras/CameraComponent.h"
#include "Physics/Components/CharacterComponent.h"
#include "Physics/Components/CollisionComponent.h"
#include "Physics/Components/RigidBodyComponent.h"

namespace Game
{
    namespace
    {
        Engine::Matrix4 WorldMatrix(Engine::Entity& entity, const Engine::Matrix4& parent, bool physicsRunning)
        {
            Engine::ComponentMap& components = entity.GetComponents();
            if (physicsRunning && components.HasComponent<Engine::RigidBodyComponent>() &&
                components.HasComponent<Engine::CollisionComponent>())
                return components.GetComponent<Engine::RigidBodyComponent>()->body->matrix;
            if (physicsRunning && components.HasComponent<Engine::CharacterComponent>())
            {
                // The body's orientation is not applied: models keep their own.
                Engine::Vector4 at = components.GetComponent<Engine::CharacterComponent>()->character->Position();
                Engine::Matrix4 world = Engine::IdentityMatrix();
                world.At(3, 0) = at.x;
                world.At(3, 1) = at.y;
                world.At(3, 2) = at.z;
                return world;
            }
            return Engine::Multiply(entity.transform.matrix, parent);
        }
    }

    void GatherRenderList(const Engine::Scene& scene, Engine::Entity* cameraEntity, RenderList& list)
    {
        Engine::ComponentMap& cameraComponents = cameraEntity->GetComponents();
        if (!cameraComponents.HasComponent<Engine::CameraComponent>())
            return;
        Engine::Camera& camera = *cameraComponents.GetComponent<Engine::CameraComponent>()->camera;
        camera.UpdateView();
        camera.UpdateProjection();
        camera.UpdateFrustum();

        bool physicsRunning = scene.PhysicsRunning();
        std::vector<std::pair<Engine::Entity*, Engine::Matrix4>> stack{{scene.Root(), Engine::IdentityMatrix()}};
        while (!stack.empty())
        {
            auto [entity, parent] = stack.back();
            stack.pop_back();
            Engine::Matrix4 world = WorldMatrix(*entity, parent, physicsRunning);
            for (Engine::Entity* child : entity->GetChildren())
                stack.emplace_back(child, world);
            list.push_back({entity, world});
        }
    }
}
