/*
 * Checks the matrix and quaternion functions against values worked out by hand or by a second
 * route. Matrices are 16 floats addressed by row and column, and two translation layouts occur:
 * ComposeLocalMatrix puts the translation in the last row, while TransformPointColumn reads it
 * from the last column. Quaternions may come in at other than unit length, and q and -q stand for
 * the same rotation, so several tests have to allow for scale and sign.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Engine/Math/Matrix4.h"

using namespace Engine;

namespace
{
    void ExpectMatrixNear(const Matrix4& expected, const Matrix4& actual, float tolerance = 1e-5f)
    {
        // The tolerance is absolute and applies to each element. A failure at i = 9 is reported as
        // element [2][1].
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(expected.m[i], actual.m[i], tolerance) << "element [" << i / 4 << "][" << i % 4 << "]";
    }

    Matrix4 FromRows(std::initializer_list<float> values)
    {
        Matrix4 result;
        int i = 0;
        // Values are stored row by row with no bounds check, so callers must pass exactly 16.
        for (float v : values)
            result.m[i++] = v;
        return result;
    }
}

TEST(Math, ElementRowColumnIsFloatFourRowPlusColumn)
{
    Matrix4 m;
    m.At(2, 1) = 7.0f;
    EXPECT_EQ(m.m[9], 7.0f);
}

TEST(Math, MultiplyIsRowByColumnInStoredIndexing)
{
    // The operands are chosen so that order matters: the swapped product would have 1 at [0][0]
    // instead of 7.
    Matrix4 a = FromRows({1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    Matrix4 b = FromRows({1, 0, 0, 0, 3, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // [0][0] = a[0][0] b[0][0] + a[0][1] b[1][0] = 1 + 6
    Matrix4 ab = Multiply(a, b);
    EXPECT_EQ(ab.At(0, 0), 7.0f);
    EXPECT_EQ(ab.At(0, 1), 2.0f);
    EXPECT_EQ(ab.At(1, 0), 3.0f);
}

TEST(Math, QuaternionWithSquaredLengthOffOneIsNormalised)
{
    Quaternion q{0.1f, 0.2f, 0.3f, 0.9f}; // squared length 0.95
    float length = std::sqrt(0.95f);
    Quaternion unit{0.1f / length, 0.2f / length, 0.3f / length, 0.9f / length};
    // Only the direction of the quaternion may count: the scaled and the unit version must give
    // the same matrix.
    ExpectMatrixNear(RotationMatrix(unit), RotationMatrix(q));
    // A normalised rotation matrix keeps unit rows.
    Matrix4 r = RotationMatrix(q);
    for (int row = 0; row < 3; ++row)
        EXPECT_NEAR(1.0f, r.At(row, 0) * r.At(row, 0) + r.At(row, 1) * r.At(row, 1) + r.At(row, 2) * r.At(row, 2), 1e-5f);
}

TEST(Math, ZeroQuaternionIsIdentityRotation)
{
    // Normalising a zero quaternion would divide by zero, so it needs its own case. Entities rely
    // on this, because a new Transform starts with a zero rotation.
    ExpectMatrixNear(IdentityMatrix(), RotationMatrix(Quaternion{0, 0, 0, 0}));
}

TEST(Math, RotationMatrixGroupsAreRowsOfTheUsualMatrix)
{
    // 90 degrees about z: the usual matrix maps x to y, so [1][0] = 1, [0][1] = -1.
    Matrix4 r = RotationMatrix(AxisAngle({0, 0, 1, 0}, static_cast<float>(M_PI / 2)));
    EXPECT_NEAR(r.At(1, 0), 1.0f, 1e-6f);
    EXPECT_NEAR(r.At(0, 1), -1.0f, 1e-6f);
    EXPECT_NEAR(r.At(0, 0), 0.0f, 1e-6f);
}

TEST(Math, LocalMatrixScalesTheTranslation)
{
    // Each translation component is multiplied by the scale on its axis: 10 * 2 = 20, 20 * 3 = 60,
    // 30 * 4 = 120. The zero quaternion adds no rotation, so the scale stands alone on the
    // diagonal.
    Matrix4 local = ComposeLocalMatrix({10, 20, 30, 1}, {0, 0, 0, 0}, {2, 3, 4, 1});
    EXPECT_EQ(local.At(3, 0), 20.0f);
    EXPECT_EQ(local.At(3, 1), 60.0f);
    EXPECT_EQ(local.At(3, 2), 120.0f);
    EXPECT_EQ(local.At(3, 3), 1.0f);
    EXPECT_EQ(local.At(0, 0), 2.0f);
    EXPECT_EQ(local.At(1, 1), 3.0f);
    EXPECT_EQ(local.At(2, 2), 4.0f);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(local.At(r, 3), 0.0f);
}

TEST(Math, UnitScaleZeroRotationIsPureTranslation)
{
    Matrix4 expected = IdentityMatrix();
    expected.At(3, 0) = 4.0f;
    expected.At(3, 1) = 5.0f;
    expected.At(3, 2) = 6.0f;
    // This comparison has no tolerance; it can hold because the inputs are small whole numbers
    // that floats represent exactly.
    EXPECT_EQ(expected, ComposeLocalMatrix({4, 5, 6, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}));
}

class QuaternionRoundTrip : public testing::TestWithParam<Quaternion>
{
};

TEST_P(QuaternionRoundTrip, RotationToQuaternionInvertsRotationMatrix)
{
    Quaternion q = GetParam();
    float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // RotationMatrix normalises its input, so the way back yields q / length rather than q itself.
    Quaternion back = RotationToQuaternion(RotationMatrix(q));
    // The conversion may return q or -q, both being the same rotation. The sign of the dot product
    // brings the result to the side of q before the components are compared.
    float sign = back.w * q.w + back.x * q.x + back.y * q.y + back.z * q.z < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(q.x / length, sign * back.x, 1e-5f);
    EXPECT_NEAR(q.y / length, sign * back.y, 1e-5f);
    EXPECT_NEAR(q.z / length, sign * back.z, 1e-5f);
    EXPECT_NEAR(q.w / length, sign * back.w, 1e-5f);
}

// Every branch of the conversion: positive trace, then x, y or z dominant.
INSTANTIATE_TEST_SUITE_P(Math, QuaternionRoundTrip,
                         testing::Values(Quaternion{0.1f, 0.2f, 0.3f, 0.9f}, Quaternion{0.9f, 0.1f, 0.2f, 0.1f},
                                         Quaternion{0.1f, -0.9f, 0.2f, 0.1f}, Quaternion{0.2f, 0.1f, 0.9f, -0.1f},
                                         Quaternion{0, 0, 0, 1}));

TEST(Math, SlerpHalfwayTo45DegreesIs22AndAHalf)
{
    Quaternion a{0, 0, 0, 1};
    // A quaternion holds half its angle, so 45 degrees gives z = sin(22.5°) and w = cos(22.5°).
    Quaternion b = AxisAngle({0, 0, 1, 0}, static_cast<float>(M_PI / 4));
    Quaternion half = Slerp(a, b, 0.5f);
    Quaternion expected = AxisAngle({0, 0, 1, 0}, static_cast<float>(M_PI / 8));
    EXPECT_NEAR(expected.z, half.z, 1e-6f);
    EXPECT_NEAR(expected.w, half.w, 1e-6f);
}

TEST(Math, SlerpWithNegativeDotTakesTheShorterArc)
{
    Quaternion a{0, 0, 0, 1};
    Quaternion b = AxisAngle({0, 0, 1, 0}, static_cast<float>(M_PI / 4));
    Quaternion negated{-b.x, -b.y, -b.z, -b.w}; // same rotation, opposite hemisphere
    // The dot product of a and negated is about -0.92. Interpolating straight towards negated
    // would go the long way round. The result is compared without a sign correction, so it must
    // also stay on the side of the first input.
    Quaternion half = Slerp(a, negated, 0.5f);
    Quaternion expected = AxisAngle({0, 0, 1, 0}, static_cast<float>(M_PI / 8));
    EXPECT_NEAR(expected.z, half.z, 1e-6f);
    EXPECT_NEAR(expected.w, half.w, 1e-6f);
}

TEST(Math, SlerpOfEqualInputsIsFinite)
{
    Quaternion q = AxisAngle({0, 1, 0, 0}, 0.3f);
    // The angle between equal inputs is 0, and the usual slerp weights divide by its sine. A NaN
    // from 0 / 0 would fail both comparisons.
    Quaternion r = Slerp(q, q, 0.4f);
    EXPECT_NEAR(q.y, r.y, 1e-6f);
    EXPECT_NEAR(q.w, r.w, 1e-6f);
}

TEST(Math, ColumnTransformReadsTranslationFromLastColumn)
{
    Matrix4 m = IdentityMatrix();
    m.At(0, 3) = 10.0f;
    m.At(1, 3) = 20.0f;
    m.At(2, 3) = 30.0f;
    // The point's w of 1 brings the translation in: 1 + 10, 2 + 20, 3 + 30.
    Vector4 p = TransformPointColumn(m, {1, 2, 3, 1});
    EXPECT_EQ(p.x, 11.0f);
    EXPECT_EQ(p.y, 22.0f);
    EXPECT_EQ(p.z, 33.0f);
    EXPECT_EQ(p.w, 1.0f);
    // A direction must ignore the translation; if it leaked in, x would be 10 and z 31.
    Vector4 d = TransformDirectionColumn(m, {0, 0, 1, 0});
    EXPECT_EQ(d.z, 1.0f);
    EXPECT_EQ(d.x, 0.0f);
}

TEST(Math, QuaternionRotatesVectorsLikeItsMatrix)
{
    // The axis (1, 2, 3) has length sqrt(14), and only a unit axis makes a unit quaternion, so it
    // is normalised first.
    Quaternion q = AxisAngle(Normalize3({1, 2, 3, 0}), 0.7f);
    Vector4 v{0.3f, -1.0f, 2.0f, 0.0f};
    Vector4 rotated = Rotate(q, v);
    Vector4 byMatrix = TransformDirectionColumn(RotationMatrix(q), v);
    EXPECT_NEAR(byMatrix.x, rotated.x, 1e-5f);
    EXPECT_NEAR(byMatrix.y, rotated.y, 1e-5f);
    EXPECT_NEAR(byMatrix.z, rotated.z, 1e-5f);
}
