#pragma once

// 4x4 matrices of the engine: 16 floats in four groups of four, element
// [r][c] is float 4r + c. Products are the ordinary row-by-column product in
// that indexing.
//
// Two placements of the translation coexist and must not be mixed up:
// - entity matrices (transforms, rigid-body records, cameras) keep it in
//   group 3, elements [3][0..2];
// - bone, offset and node matrices of skinned models follow the model file and
//   keep it in elements [0..2][3], transforming a point p as the column M (p, 1).

#include "Engine/Math/Quaternion.h"
#include "Engine/Math/Vector4.h"

namespace Engine
{
    struct alignas(16) Matrix4
    {
        float m[16] = {};

        float At(int row, int column) const { return m[4 * row + column]; }
        float& At(int row, int column) { return m[4 * row + column]; }
    };
    static_assert(sizeof(Matrix4) == 64 && alignof(Matrix4) == 16, "Matrix4 is 16 packed floats");

    Matrix4 IdentityMatrix();
    Matrix4 DiagonalMatrix(float d0, float d1, float d2, float d3);

    // result[r][c] = sum over k of a[r][k] * b[k][c].
    Matrix4 Multiply(const Matrix4& a, const Matrix4& b);

    bool operator==(const Matrix4& a, const Matrix4& b);

    // The shared quaternion-to-rotation routine. A quaternion whose squared
    // length n is neither about 0 nor about 1 is normalised first; the all-zero
    // quaternion gives the identity. Groups 0..2 hold the rows of the usual
    // rotation matrix, group 3 is (0, 0, 0, 1).
    Matrix4 RotationMatrix(const Quaternion& q);

    // Trace-based inverse of RotationMatrix, read from the upper-left 3x3.
    Quaternion RotationToQuaternion(const Matrix4& rotation);

    // Entity local matrix: [r][c] = R[r][c] * scale_c for r, c < 3, and group 3
    // = (position * scale, 1): the translation is scaled too.
    Matrix4 ComposeLocalMatrix(const Vector4& position, const Quaternion& rotation, const Vector4& scale);

    // Model-file convention: M (p, 1) with the result's w forced to 1.
    Vector4 TransformPointColumn(const Matrix4& m, const Vector4& point);
    // Model-file convention, upper-left 3x3 only: M3 n with w = 0.
    Vector4 TransformDirectionColumn(const Matrix4& m, const Vector4& direction);

    // Sum of a * s over all sixteen elements, added to `accumulator`.
    void AddScaled(Matrix4& accumulator, const Matrix4& a, float s);
}
