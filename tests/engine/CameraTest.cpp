/*
 * Pins down the conventions of the cameras with values worked out by hand: translation in row 3, a
 * view down -z, inward frustum planes, and the text form of a component. A typical test builds a
 * camera, calls one update method and reads the matrix or frustum. The viewValid and
 * projectionValid flags are shared state between these steps, so some tests set or clear them
 * directly to show who is responsible for them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Engine/Cameras/CameraComponent.h"
#include "Engine/Cameras/OrthoCamera.h"
#include "Engine/Cameras/PerspectiveCamera.h"

using namespace Engine;

namespace
{
    const Vector4 yUp{0, 1, 0, 0};

    // The default angle is 60 degrees, for which 1 / tan(fov / 2) is sqrt(3), the factor the
    // projection tests expect.
    PerspectiveCamera LookingDownNegativeZ(float fov = 1.0471973f, float aspect = 4.0f / 3.0f)
    {
        return PerspectiveCamera({0, 0, 0, 1}, {0, 0, -1, 1}, yUp, fov, aspect, 1.0f, 1000.0f, 1000.0f);
    }

    // w is compared too, so a point with w = 1 cannot pass for a direction with w = 0.
    void ExpectNear(const Vector4& expected, const Vector4& actual, float tolerance = 1e-5f)
    {
        EXPECT_NEAR(expected.x, actual.x, tolerance);
        EXPECT_NEAR(expected.y, actual.y, tolerance);
        EXPECT_NEAR(expected.z, actual.z, tolerance);
        EXPECT_NEAR(expected.w, actual.w, tolerance);
    }
}

TEST(Camera, ViewLookingDownNegativeZIsPureTranslation)
{
    PerspectiveCamera camera({1, 2, 3, 1}, {1, 2, -7, 1}, yUp, 1.0f, 1.0f, 1.0f, 1000.0f, 1.0f);
    Matrix4 expected = IdentityMatrix();
    // The camera's axes coincide with the world's here, so all that is left is minus the eye
    // position in row 3.
    expected.At(3, 0) = -1.0f;
    expected.At(3, 1) = -2.0f;
    expected.At(3, 2) = -3.0f;
    EXPECT_EQ(expected, *camera.UpdateView());
    EXPECT_TRUE(camera.viewValid);
}

TEST(Camera, ViewStoresColumnsOfTheLookAtInGroups)
{
    // Looking along +x: s = f x up = (0, 0, 1), so group 2 starts with s.z.
    PerspectiveCamera camera({0, 0, 0, 1}, {5, 0, 0, 1}, yUp, 1.0f, 1.0f, 1.0f, 1000.0f, 1.0f);
    const Matrix4& view = *camera.UpdateView();
    EXPECT_FLOAT_EQ(1.0f, view.At(2, 0));
    EXPECT_FLOAT_EQ(-1.0f, view.At(0, 2)); // -f.x
    // The up vector is s x f = (0, 0, 1) x (1, 0, 0) = (0, 1, 0), and its y belongs in the second
    // column.
    EXPECT_FLOAT_EQ(1.0f, view.At(1, 1));
}

TEST(Camera, PerspectiveProjection)
{
    PerspectiveCamera camera = LookingDownNegativeZ();
    const Matrix4& p = *camera.UpdateProjection();
    EXPECT_TRUE(camera.projectionValid);
    EXPECT_NEAR(std::sqrt(3.0f), p.At(0, 0), 1e-5f);
    // The angle spans x, and y is divided by the aspect: sqrt(3) / (4 / 3) = sqrt(3) * 0.75.
    EXPECT_NEAR(std::sqrt(3.0f) * 0.75f, p.At(1, 1), 1e-5f);
    // -(far + near) / (far - near) with 1 and 1000. Together with At(3, 2) it sends the near plane
    // to -1 and the far plane to 1 after the division by w.
    EXPECT_NEAR(-1001.0f / 999.0f, p.At(2, 2), 1e-6f);
    // Puts -z, the distance in front of the eye, into w.
    EXPECT_EQ(-1.0f, p.At(2, 3));
    EXPECT_NEAR(-2000.0f / 999.0f, p.At(3, 2), 1e-5f);
    EXPECT_EQ(0.0f, p.At(3, 3));
    EXPECT_EQ(0.0f, p.At(3, 0));
}

TEST(Camera, ProjectionIsCachedUntilInvalidated)
{
    PerspectiveCamera camera = LookingDownNegativeZ();
    camera.UpdateProjection();
    camera.aspect = 2.0f;
    // Still the value for 4 / 3, because writing a field does not clear the flag. Code that
    // changes the aspect has to invalidate the projection itself.
    EXPECT_NEAR(std::sqrt(3.0f) * 0.75f, camera.UpdateProjection()->At(1, 1), 1e-5f);
    camera.projectionValid = false;
    EXPECT_NEAR(std::sqrt(3.0f) * 0.5f, camera.UpdateProjection()->At(1, 1), 1e-5f);
}

TEST(Camera, OrthographicProjection)
{
    OrthoCamera camera({0, 0, 0, 1}, {0, 0, -1, 1}, yUp, -2, 4, -1, 3, 0.5f, 10, 1);
    const Matrix4& p = *camera.UpdateProjection();
    // 2 / (right - left) = 2 / (4 + 2).
    EXPECT_FLOAT_EQ(1.0f / 3.0f, p.At(0, 0));
    EXPECT_FLOAT_EQ(0.5f, p.At(1, 1));
    EXPECT_FLOAT_EQ(-2.0f / 9.5f, p.At(2, 2));
    // The box is off centre in x, hence -(right + left) / (right - left) = -(4 - 2) / 6.
    EXPECT_FLOAT_EQ(-1.0f / 3.0f, p.At(3, 0));
    EXPECT_FLOAT_EQ(-0.5f, p.At(3, 1));
    EXPECT_FLOAT_EQ(-10.5f / 9.5f, p.At(3, 2));
    EXPECT_EQ(1.0f, p.At(3, 3));
}

TEST(Camera, PerspectiveFrustumCornersAndPlanes)
{
    // At 90 degrees the half width equals the distance, and the aspect of 2 doubles it for y: 1 by
    // 2 at the near plane, 10 by 20 at the far one.
    PerspectiveCamera camera({0, 0, 0, 1}, {0, 0, -1, 1}, yUp, static_cast<float>(M_PI / 2), 2.0f, 1.0f, 10.0f, 1.0f);
    camera.UpdateFrustum();
    const Frustum& f = *camera.frustum;
    ExpectNear({-1, 2, -1, 1}, f.corners[Frustum::NearTopLeft]);
    ExpectNear({1, -2, -1, 1}, f.corners[Frustum::NearBottomRight]);
    ExpectNear({-10, 20, -10, 1}, f.corners[Frustum::FarTopLeft]);
    // Normals point inwards, so inside points give positive values: z = -5 gives -5 + 10 = 5,
    // while z = -11 gives -1.
    ExpectNear({0, 0, 1, 10}, f.planes[Frustum::Far]);
    ExpectNear({0, 0, -1, -1}, f.planes[Frustum::Near]);

    EXPECT_TRUE(f.Contains({0, 0, -5, 1}));
    EXPECT_TRUE(f.Contains({4.9f, 9.9f, -5, 1}));
    EXPECT_FALSE(f.Contains({0, 0, -0.5f, 1}));  // before near
    EXPECT_FALSE(f.Contains({0, 0, -11, 1}));    // beyond far
    EXPECT_FALSE(f.Contains({0, 10.5f, -5, 1})); // above the top plane
    EXPECT_FALSE(f.Contains({-5.5f, 0, -5, 1})); // left of the left plane
    // With unit normals, a plane's value for a point is its distance from that plane.
    for (const Vector4& plane : f.planes)
        EXPECT_NEAR(1.0f, Length3(plane), 1e-5f);
}

TEST(Camera, OrthographicFrustumIsTheBoxAroundTheEye)
{
    OrthoCamera camera({0, 0, 0, 1}, {0, 0, -1, 1}, yUp, -2, 4, -1, 3, 0.5f, 10, 1);
    camera.UpdateFrustum();
    const Frustum& f = *camera.frustum;
    EXPECT_TRUE(f.Contains({3.9f, 2.9f, -9.9f, 1}));
    EXPECT_TRUE(f.Contains({-1.9f, -0.9f, -0.6f, 1}));
    // Each rejected point lies 0.1 outside a single side, so each of the six planes is tested on
    // its own.
    EXPECT_FALSE(f.Contains({4.1f, 0, -5, 1}));
    EXPECT_FALSE(f.Contains({-2.1f, 0, -5, 1}));
    EXPECT_FALSE(f.Contains({0, 3.1f, -5, 1}));
    EXPECT_FALSE(f.Contains({0, -1.1f, -5, 1}));
    EXPECT_FALSE(f.Contains({0, 0, -0.4f, 1}));
    EXPECT_FALSE(f.Contains({0, 0, -10.1f, 1}));
}

TEST(Camera, RotateYawTurnsTowardsNegativeXAndPitchRaises)
{
    PerspectiveCamera yawed = LookingDownNegativeZ();
    // Set by hand, so that the check below shows Rotate clearing it.
    yawed.viewValid = true;
    yawed.Rotate(0.5f, 0.0f);
    ExpectNear({-std::sin(0.5f), 0, -std::cos(0.5f), 0}, yawed.direction);
    ExpectNear(yawed.eye + yawed.direction, yawed.target);
    EXPECT_FALSE(yawed.viewValid);

    PerspectiveCamera pitched = LookingDownNegativeZ();
    pitched.Rotate(0.0f, 0.5f);
    ExpectNear({0, std::sin(0.5f), -std::cos(0.5f), 0}, pitched.direction);

    PerspectiveCamera both = LookingDownNegativeZ();
    both.Rotate(0.3f, 0.4f);
    EXPECT_NEAR(1.0f, Length3(both.direction), 1e-6f);
    EXPECT_NEAR(std::sin(0.4f), both.direction.y, 1e-6f); // pitch first, then yaw about y keeps it
}

TEST(Camera, RotateOfAVerticalDirectionStaysFinite)
{
    PerspectiveCamera camera({0, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0}, 1.0f, 1.0f, 1.0f, 10.0f, 1.0f);
    camera.Rotate(0.2f, 0.3f);
    // The direction is parallel to y, so its cross product with y has no length to normalise. It
    // is expected to stay as it was, in spite of the pitch of 0.3.
    ExpectNear({0, 1, 0, 0}, camera.direction);
}

TEST(Camera, DepthMapsNearToZeroAndFarToOneBothWays)
{
    PerspectiveCamera perspective = LookingDownNegativeZ();
    EXPECT_NEAR(0.0f, perspective.DistanceToDepth(1.0f), 1e-6f);
    EXPECT_NEAR(1.0f, perspective.DistanceToDepth(1000.0f), 1e-6f);
    EXPECT_NEAR(37.0f, perspective.DepthToDistance(perspective.DistanceToDepth(37.0f)), 1e-2f);

    OrthoCamera ortho({0, 0, 0, 1}, {0, 0, -1, 1}, yUp, -1, 1, -1, 1, 2.0f, 50.0f, 1.0f);
    EXPECT_NEAR(0.0f, ortho.DistanceToDepth(2.0f), 1e-6f);
    EXPECT_NEAR(1.0f, ortho.DistanceToDepth(50.0f), 1e-6f);
}

TEST(CameraComponent, UpdateMovesEyeAndTargetByNormalisedDirection)
{
    CameraComponent component(new PerspectiveCamera(LookingDownNegativeZ()));
    Camera& camera = *component.camera;
    // The length is 5, so the unit direction is (0.6, 0, 0.8); 500 units along it give (300, 0,
    // 400).
    camera.moveDirection = {3, 0, 4, 0};
    camera.viewValid = true;
    component.Update(0.5f); // 1000 units/s for half a second
    ExpectNear({300, 0, 400, 1}, camera.eye, 1e-3f);
    ExpectNear({300, 0, 399, 1}, camera.target, 1e-3f);
    // Update uses up the request, so movement has to be asked for again before each update.
    ExpectNear({0, 0, 0, 0}, camera.moveDirection);
    EXPECT_FALSE(camera.viewValid);

    component.Update(0.5f); // nothing pending: no movement
    ExpectNear({300, 0, 400, 1}, camera.eye, 1e-3f);
}

TEST(CameraComponent, TextFormRoundTripsAPerspectiveCamera)
{
    CameraComponent source(new PerspectiveCamera({1, 2, 3, 1}, {4, 5, 6, 1}, yUp, 0.75f, 1.5f, 2.0f, 500.0f, 7.0f));
    std::string text = source.ToString();
    // The second line holds eye, target, up, a zero vector, the speed and a kind flag, 1 for
    // perspective and 0 for orthographic. The third holds angle, aspect, near and far.
    EXPECT_EQ("CameraComponent\n1 2 3 1 4 5 6 1 0 1 0 0 0 0 0 0 7 1\n0.75 1.5 2 500\n", text);

    // An orthographic component turns into a perspective one.
    CameraComponent target(new OrthoCamera({0, 0, 0, 1}, {0, 0, 1, 1}, yUp, -1, 1, 1, -1, -1, 1, 1));
    target.FromString(text);
    // Fetched after FromString, because reading another kind of camera replaces the object.
    auto* camera = dynamic_cast<PerspectiveCamera*>(target.camera.get());
    ASSERT_NE(nullptr, camera);
    EXPECT_EQ(text, target.ToString());
    // The text has no direction, so it must be derived from target - eye = (3, 3, 3).
    ExpectNear(Normalize3({3, 3, 3, 0}), camera->direction);
    EXPECT_FALSE(camera->projectionValid);
}

TEST(CameraComponent, TextFormRoundTripsAnOrthographicCamera)
{
    CameraComponent source(new OrthoCamera({0, 0, 0, 1}, {0, 0, 1, 1}, yUp, -3, 3, -2, 2, 0.5f, 9, 2));
    std::string text = source.ToString();
    // The third line holds left, right, bottom, top, near and far for this kind.
    EXPECT_EQ("CameraComponent\n0 0 0 1 0 0 1 1 0 1 0 0 0 0 0 0 2 0\n-3 3 -2 2 0.5 9\n", text);
    CameraComponent target(new PerspectiveCamera(LookingDownNegativeZ()));
    target.FromString(text);
    ASSERT_NE(nullptr, dynamic_cast<OrthoCamera*>(target.camera.get()));
    EXPECT_EQ(text, target.ToString());
}
