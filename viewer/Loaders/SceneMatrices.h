#pragma once

// Assimp's matrices and quaternions in the engine's types. Assimp stores
// matrices row-major with the translation in the fourth column, which is the
// engine's bone-matrix convention, so elements are taken one for one.

#include <assimp/matrix4x4.h>
#include <assimp/quaternion.h>
#include <assimp/vector3.h>

#include "Engine/Math/Matrix4.h"

namespace Loaders
{
    static_assert(sizeof(ai_real) == sizeof(float), "Assimp must be built with single-precision reals");

    inline Engine::Matrix4 ToMatrix(const aiMatrix4x4& source)
    {
        Engine::Matrix4 result;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                result.At(row, column) = source[row][column];
        return result;
    }

    // Assimp keeps (w, x, y, z); the engine (x, y, z, w).
    inline Engine::Quaternion ToQuaternion(const aiQuaternion& q) { return {q.x, q.y, q.z, q.w}; }

    inline Engine::Vector4 ToPoint(const aiVector3D& v) { return {v.x, v.y, v.z, 1.0f}; }
}
