#pragma once

// What the physics components hand to PhysicsWorld. Both records start with
// the placement block of a Transform. The Bullet objects they point to are
// owned by PhysicsWorld and exist only while physics runs.

#include "Engine/Scene/Transform.h"

class btRigidBody;
class btPairCachingGhostObject;
class btKinematicCharacterController;

namespace Engine
{
    // A rigid body's placement, rewritten from the simulation after every step.
    struct alignas(16) RigidBodyRecord : Placement
    {
        float mass = 0.0f;                 // 0 for a static body
        btRigidBody* rigidBody = nullptr;  // null until physics starts and after it stops
    };

    // A kinematic character: its ghost object's origin is the character's position.
    struct alignas(16) CharacterRecord : Placement
    {
        // Displacement per simulation step; (x, y, z, 0) goes to the controller.
        void SetWalkDirection(const Vector4& direction);

        // Current position (the ghost object's origin, w = 1).
        Vector4 Position() const;

        // Both keep their values after physics stops and must not be used then.
        btPairCachingGhostObject* ghost = nullptr;
        btKinematicCharacterController* controller = nullptr;
    };
}
