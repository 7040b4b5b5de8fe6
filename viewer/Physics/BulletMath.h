#pragma once

// Conversions between the engine's math types and Bullet's.

#include <LinearMath/btTransform.h>

#include "Engine/Math/Matrix4.h"

namespace Engine
{
    inline btVector3 ToBullet(const Vector4& v) { return btVector3(v.x, v.y, v.z); }

    inline Vector4 FromBullet(const btVector3& v, float w) { return {v.x(), v.y(), v.z(), w}; }

    // Basis rows are the groups of the engine's rotation matrix, so the
    // all-zero quaternion gives the identity as it does for entities.
    inline btMatrix3x3 BasisOf(const Quaternion& q)
    {
        Matrix4 r = RotationMatrix(q);
        return btMatrix3x3(r.At(0, 0), r.At(0, 1), r.At(0, 2), r.At(1, 0), r.At(1, 1), r.At(1, 2), r.At(2, 0),
                           r.At(2, 1), r.At(2, 2));
    }

    inline Quaternion QuaternionOf(const btMatrix3x3& basis)
    {
        Matrix4 r = IdentityMatrix();
        for (int row = 0; row < 3; ++row)
            for (int c = 0; c < 3; ++c)
                r.At(row, c) = basis[row][c];
        return RotationToQuaternion(r);
    }
}
