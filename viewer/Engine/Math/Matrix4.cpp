/*
 * Builds, multiplies and blends 4x4 matrices and converts rotations to and from quaternions.
 * Builders that set only some cells rely on a new Matrix4 being all zeros. ComposeLocalMatrix
 * takes its 3x3 part from RotationMatrix, and RotationToQuaternion undoes that routine's element
 * signs. The column transforms read the translation from [0..2][3], so they do not fit a
 * ComposeLocalMatrix result, which keeps it in group 3.
 */
#include "Engine/Math/Matrix4.h"

#include <cmath>

namespace Engine
{
    Matrix4 IdentityMatrix() { return DiagonalMatrix(1.0f, 1.0f, 1.0f, 1.0f); }

    Matrix4 DiagonalMatrix(float d0, float d1, float d2, float d3)
    {
        Matrix4 result;
        result.At(0, 0) = d0;
        result.At(1, 1) = d1;
        result.At(2, 2) = d2;
        result.At(3, 3) = d3;
        return result;
    }

    Matrix4 Multiply(const Matrix4& a, const Matrix4& b)
    {
        // Order matters: with column points b acts first, which is why a parent's matrix is passed
        // as a and the child's as b.
        Matrix4 result;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
            {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k)
                    sum += a.At(r, k) * b.At(k, c);
                result.At(r, c) = sum;
            }
        return result;
    }

    bool operator==(const Matrix4& a, const Matrix4& b)
    {
        // Exact comparison without tolerance: a NaN element makes a matrix unequal even to itself.
        for (int i = 0; i < 16; ++i)
            if (a.m[i] != b.m[i])
                return false;
        return true;
    }

    Matrix4 RotationMatrix(const Quaternion& q)
    {
        float x = q.x, y = q.y, z = q.z, w = q.w;
        float n = x * x + y * y + z * z + w * w;
        // (0, 0, 0, 2) has n = 4 and is divided by 2. An n near 0 skips the division, which would
        // otherwise be by 0 for the zero quaternion.
        if (std::fabs(n) > 0.0001f && std::fabs(n - 1.0f) > 0.0001f)
        {
            float length = std::sqrt(n);
            x /= length;
            y /= length;
            z /= length;
            w /= length;
        }

        Matrix4 r;
        r.At(0, 0) = 1.0f - 2.0f * (y * y + z * z);
        r.At(0, 1) = 2.0f * (x * y - w * z);
        r.At(0, 2) = 2.0f * (x * z + w * y);
        r.At(1, 0) = 2.0f * (x * y + w * z);
        r.At(1, 1) = 1.0f - 2.0f * (x * x + z * z);
        r.At(1, 2) = 2.0f * (y * z - w * x);
        r.At(2, 0) = 2.0f * (x * z - w * y);
        r.At(2, 1) = 2.0f * (y * z + w * x);
        r.At(2, 2) = 1.0f - 2.0f * (x * x + y * y);
        r.At(3, 3) = 1.0f;
        return r;
    }

    Quaternion RotationToQuaternion(const Matrix4& m)
    {
        float trace = m.At(0, 0) + m.At(1, 1) + m.At(2, 2);
        Quaternion q;
        // For a unit quaternion the trace is 4w^2 - 1, so a positive one means |w| > 0.5 and a
        // divisor s above 2. The identity has trace 3, giving s = 4 and w = 1.
        if (trace > 0.0f)
        {
            float s = std::sqrt(trace + 1.0f) * 2.0f; // 4w
            q.w = 0.25f * s;
            // The difference of the mirrored elements is 4wx, so dividing by s = 4w leaves x.
            q.x = (m.At(2, 1) - m.At(1, 2)) / s;
            q.y = (m.At(0, 2) - m.At(2, 0)) / s;
            q.z = (m.At(1, 0) - m.At(0, 1)) / s;
        }
        // Otherwise divide by the largest of x, y, z to stay well conditioned.
        else if (m.At(0, 0) > m.At(1, 1) && m.At(0, 0) > m.At(2, 2))
        {
            // A half turn about x has diagonal (1, -1, -1): s = 4, x = 1 and w = 0.
            float s = std::sqrt(1.0f + m.At(0, 0) - m.At(1, 1) - m.At(2, 2)) * 2.0f; // 4x
            q.w = (m.At(2, 1) - m.At(1, 2)) / s;
            q.x = 0.25f * s;
            q.y = (m.At(0, 1) + m.At(1, 0)) / s;
            q.z = (m.At(0, 2) + m.At(2, 0)) / s;
        }
        else if (m.At(1, 1) > m.At(2, 2))
        {
            float s = std::sqrt(1.0f + m.At(1, 1) - m.At(0, 0) - m.At(2, 2)) * 2.0f; // 4y
            q.w = (m.At(0, 2) - m.At(2, 0)) / s;
            q.x = (m.At(0, 1) + m.At(1, 0)) / s;
            q.y = 0.25f * s;
            q.z = (m.At(1, 2) + m.At(2, 1)) / s;
        }
        else
        {
            float s = std::sqrt(1.0f + m.At(2, 2) - m.At(0, 0) - m.At(1, 1)) * 2.0f; // 4z
            q.w = (m.At(1, 0) - m.At(0, 1)) / s;
            q.x = (m.At(0, 2) + m.At(2, 0)) / s;
            q.y = (m.At(1, 2) + m.At(2, 1)) / s;
            q.z = 0.25f * s;
        }
        return q;
    }

    Matrix4 ComposeLocalMatrix(const Vector4& position, const Quaternion& rotation, const Vector4& scale)
    {
        Matrix4 r = RotationMatrix(rotation);
        Matrix4 result;
        // Column c is scaled, not row r, so this equals a right-hand product with the scale's
        // diagonal matrix. A position.x of 2 with scale.x 3 is stored as 6.
        for (int row = 0; row < 3; ++row)
            for (int c = 0; c < 3; ++c)
                result.At(row, c) = r.At(row, c) * scale[c];
        result.At(3, 0) = position.x * scale.x;
        result.At(3, 1) = position.y * scale.y;
        result.At(3, 2) = position.z * scale.z;
        result.At(3, 3) = 1.0f;
        return result;
    }

    Vector4 TransformPointColumn(const Matrix4& m, const Vector4& p)
    {
        Vector4 result;
        // p.w is never read; the translation is added as if it were 1.
        for (int r = 0; r < 3; ++r)
            result[r] = m.At(r, 0) * p.x + m.At(r, 1) * p.y + m.At(r, 2) * p.z + m.At(r, 3);
        result.w = 1.0f;
        return result;
    }

    Vector4 TransformDirectionColumn(const Matrix4& m, const Vector4& d)
    {
        Vector4 result;
        for (int r = 0; r < 3; ++r)
            result[r] = m.At(r, 0) * d.x + m.At(r, 1) * d.y + m.At(r, 2) * d.z;
        result.w = 0.0f;
        return result;
    }

    void AddScaled(Matrix4& accumulator, const Matrix4& a, float s)
    {
        // Element [3][3] is summed too, so it stays 1 only if the weights add up to 1.
        for (int i = 0; i < 16; ++i)
            accumulator.m[i] += a.m[i] * s;
    }
}
