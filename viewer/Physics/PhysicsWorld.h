#pragma once

// Owner of every Bullet object of the game: the dynamics world with its
// broadphase, collision configuration, dispatcher and solver, and the rigid
// bodies, ghost objects, character controllers, shapes and triangle meshes
// created for the entities. Lifecycle: Initialize (StartPhysics), AddRigidBody
// and AddCharacter per entity, `running` = true, Step every simulation step,
// then StopPhysics: `running` = false and Teardown.

#include <memory>
#include <vector>

#include "Engine/Math/Vector4.h"
#include "Physics/BodyRecords.h"
#include "Physics/Shapes.h"

class btBroadphaseInterface;
class btDbvtBroadphase;
class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btSequentialImpulseConstraintSolver;
class btDiscreteDynamicsWorld;
class btCollisionShape;
class btTriangleMesh;
class btGhostPairCallback;

namespace Engine
{
    class PhysicsWorld
    {
    public:
        PhysicsWorld();
        // Tears down what StopPhysics has not.
        ~PhysicsWorld();

        PhysicsWorld(const PhysicsWorld&) = delete;
        PhysicsWorld& operator=(const PhysicsWorld&) = delete;

        // Builds the five core objects with gravity (0, -20, 0).
        void Initialize();

        // One fixed step of 1/60 s (at most one substep), then every rigid
        // body's placement is copied into its record. Does nothing unless running.
        void Step(float dt);

        // Closest hit along `direction` from `from` within 100000 units; back
        // faces of triangle meshes are not hit. On a hit, stores fraction *
        // 100000 (the distance for a unit direction) and returns true;
        // otherwise returns false and leaves `distance` alone.
        bool RayTest(const Vector4& from, const Vector4& direction, float& distance) const;

        // Creates the Bullet shape for `shape` and a body placed by `record`.
        void AddRigidBody(const Shape* shape, RigidBodyRecord* record);

        // Creates a ghost capsule at `position` with its kinematic controller.
        void AddCharacter(CharacterRecord* record, const Vector4& position, float radius, float height,
                          float stepHeight);

        // Takes a character out of the simulation (a dead enemy); its objects
        // stay owned here until Teardown.
        void RemoveCharacter(CharacterRecord* record);

        // Gives a character new objects at `position`, as AddCharacter does,
        // in place of its old ones (whether or not RemoveCharacter took it
        // out): a new game starts every character as physics start-up did.
        void RespawnCharacter(CharacterRecord* record, const Vector4& position, float radius, float height,
                              float stepHeight);

        // True while the character takes part in the simulation.
        bool HasCharacter(const CharacterRecord* record) const;

        // Removes and destroys every physics object, then the core objects.
        void Teardown();

        bool IsInitialized() const { return world != nullptr; }
        btDiscreteDynamicsWorld* World() const { return world.get(); }

        std::unique_ptr<btDbvtBroadphase> broadphase;
        std::unique_ptr<btDefaultCollisionConfiguration> configuration;
        std::unique_ptr<btCollisionDispatcher> dispatcher;
        std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
        std::unique_ptr<btDiscreteDynamicsWorld> world;
        std::vector<RigidBodyRecord*> bodies; // records belong to their components
        std::vector<btCollisionShape*> shapes;
        std::vector<btTriangleMesh*> triangleMeshes;
        std::vector<btPairCachingGhostObject*> ghosts;
        std::vector<btKinematicCharacterController*> controllers;
        bool running = false;

    private:
        btCollisionShape* CreateShape(const Shape* shape);
        // Installed once, on the first character, so ghosts keep their pairs.
        std::unique_ptr<btGhostPairCallback> ghostPairCallback;
    };
}
