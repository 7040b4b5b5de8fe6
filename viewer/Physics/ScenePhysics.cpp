// The scene's physics operations: building the Bullet objects of every entity
// when the simulation starts, and destroying them when it stops.

#include <cmath>

#include "Engine/Components/MeshComponent.h"
#include "Engine/Scene/Scene.h"
#include "Physics/Components/CharacterComponent.h"
#include "Physics/Components/CollisionComponent.h"
#include "Physics/Components/RigidBodyComponent.h"
#include "Physics/PhysicsWorld.h"

namespace Engine
{
    namespace
    {
        // A triangle-mesh shape collides with the entity's own mesh records.
        void PointShapeAtMesh(Entity& entity, Shape* shape)
        {
            // Other shape types carry their own sizes and are left alone, as is a mesh shape on an
            // entity without a mesh.
            auto* triangles = dynamic_cast<TriangleMesh*>(shape);
            ComponentMap& components = entity.GetComponents();
            if (!triangles || !components.HasComponent<MeshComponent>())
                return;
            Mesh* mesh = components.GetComponent<MeshComponent>()->GetMesh();
            if (!mesh)
                return;
            // Each three consecutive vertices form one triangle, so 36 vertices give 12. The shape
            // only borrows the records, which must stay valid until AddRigidBody has copied them.
            triangles->indexed = false;
            triangles->vertices = reinterpret_cast<const float*>(mesh->records.get());
            triangles->indices = nullptr;
            triangles->triangleCount = mesh->vertexCount / 3;
            triangles->stride = mesh->stride;
        }

        // Position, scale (row lengths) and rotation of a world matrix.
        void PlaceFromWorldMatrix(RigidBodyRecord& record, const Matrix4& world)
        {
            // The matrix keeps its translation in row 3 and the scaled axes in rows 0 to 2.
            record.position = {world.At(3, 0), world.At(3, 1), world.At(3, 2), world.At(3, 3)};
            Matrix4 rotation = IdentityMatrix();
            float lengths[3];
            for (int r = 0; r < 3; ++r)
            {
                // Dividing each row by its length separates scale from rotation: a row (0, 2, 0)
                // gives scale 2 and axis (0, 1, 0). A zero row is copied as it is, which avoids
                // dividing by zero.
                lengths[r] = std::sqrt(world.At(r, 0) * world.At(r, 0) + world.At(r, 1) * world.At(r, 1) +
                                       world.At(r, 2) * world.At(r, 2));
                for (int c = 0; c < 3; ++c)
                    rotation.At(r, c) = lengths[r] > 0.0f ? world.At(r, c) / lengths[r] : world.At(r, c);
            }
            record.scale = {lengths[0], lengths[1], lengths[2], 1.0f};
            record.rotation = RotationToQuaternion(rotation);
        }

        void SetUpEntity(Entity& entity, PhysicsWorld& physics)
        {
            ComponentMap& components = entity.GetComponents();
            // The rigid body takes precedence: an entity that also has a character component gets
            // no character.
            if (components.HasComponent<RigidBodyComponent>() && components.HasComponent<CollisionComponent>())
            {
                Shape* shape = components.GetComponent<CollisionComponent>()->shape.get();
                RigidBodyRecord* record = components.GetComponent<RigidBodyComponent>()->body.get();
                // Both calls come before AddRigidBody, which reads the mesh pointers and the
                // placement when it builds the body.
                PointShapeAtMesh(entity, shape);
                PlaceFromWorldMatrix(*record, entity.GetWorldMatrix());
                physics.AddRigidBody(shape, record);
            }
            else if (components.HasComponent<CharacterComponent>())
            {
                CharacterComponent* character = components.GetComponent<CharacterComponent>();
                physics.AddCharacter(character->character.get(), entity.GetTransform()->position, character->radius,
                                     character->height, character->stepHeight);
            }
        }
    }

    void Scene::StartPhysics()
    {
        physicsRunning = 1;
        physics->Initialize();
        // Needs the world that Initialize made. `running` is set only after the walk, so Step
        // cannot advance a half-filled world.
        Walk([this](Entity* entity) { SetUpEntity(*entity, *physics); });
        physics->running = true;
    }

    void Scene::StopPhysics()
    {
        physicsRunning = 0;
        // Cleared first, so that Step is already off when the bodies it reads are destroyed.
        physics->running = false;
        physics->Teardown();
    }
}
