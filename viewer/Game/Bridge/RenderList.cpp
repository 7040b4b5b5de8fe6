/*
 * Flattens the entity tree into a list of world matrices with a depth-first walk on an explicit
 * stack. GatherRenderList takes each entity with its parent's world matrix, lets WorldMatrix
 * choose between the simulated placement and the tree's, and hands the result down to the
 * children.
 */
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
        // A simulated placement replaces both the local and the parent matrix, while the entity's
        // children still build on it. The rigid body is tested first, so it wins over a character
        // on the same entity.
        Engine::Matrix4 WorldMatrix(Engine::Entity& entity, const Engine::Matrix4& parent, bool physicsRunning)
        {
            Engine::ComponentMap& components = entity.GetComponents();
            if (physicsRunning && components.HasComponent<Engine::RigidBodyComponent>() &&
                components.HasComponent<Engine::CollisionComponent>())
                return components.GetComponent<Engine::RigidBodyComponent>()->body->matrix;
            if (physicsRunning && components.HasComponent<Engine::CharacterComponent>())
            {
                // The body's orientation is not applied (the capsule must not
                // tilt the model): the model keeps its own heading, the rotation
                // the game gives the entity.
                Engine::Vector4 at = components.GetComponent<Engine::CharacterComponent>()->character->Position();
                return CharacterWorldMatrix(at, entity.transform.rotation);
            }
            return Engine::Multiply(entity.transform.matrix, parent);
        }
    }

    Engine::Matrix4 CharacterWorldMatrix(const Engine::Vector4& bodyPosition, const Engine::Quaternion& heading)
    {
        // The scale is fixed at 1: an entity's own scale has no effect while its character places
        // it.
        return Engine::ComposeLocalMatrix({bodyPosition.x, bodyPosition.y, bodyPosition.z, 1.0f}, heading,
                                          {1.0f, 1.0f, 1.0f, 1.0f});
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
            // Copied, not referenced: the pop and the pushes below would leave a reference
            // dangling.
            auto [entity, parent] = stack.back();
            stack.pop_back();
            Engine::Matrix4 world = WorldMatrix(*entity, parent, physicsRunning);
            for (Engine::Entity* child : entity->GetChildren())
                stack.emplace_back(child, world);
            // For a root with two childless children the list reads root, second child, first
            // child.
            list.push_back({entity, world});
        }
    }
}
