/*
 * Passes walk directions to a character's Bullet controller and reads its position from the ghost
 * object, so both pointers must be live.
 */
#include "Physics/BodyRecords.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>

#include "Physics/BulletMath.h"

namespace Engine
{
    void CharacterRecord::SetWalkDirection(const Vector4& direction)
    {
        controller->setWalkDirection(btVector3(direction.x, direction.y, direction.z));
    }

    Vector4 CharacterRecord::Position() const { return FromBullet(ghost->getWorldTransform().getOrigin(), 1.0f); }
}
