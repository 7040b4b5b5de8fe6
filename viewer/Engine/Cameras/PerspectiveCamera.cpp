/*
 * Builds the projection matrix and the frustum of a pinhole camera from fov, aspect and the two
 * depth limits. Both use the same half-angle tangent, with fov spanning the full width and aspect
 * being height over width, so a change to that convention has to be made in both. The matrix is
 * cached behind projectionValid, while the frustum is rebuilt on every call from the current
 * direction, eye and up.
 */
#include "Engine/Cameras/PerspectiveCamera.h"

#include <cmath>
#include <sstream>

#include "Engine/Components/TextForm.h"

namespace Engine
{
    namespace
    {
        // Plane through three points with its normal turned towards `inside`.
        Vector4 PlaneThrough(const Vector4& a, const Vector4& b, const Vector4& c, const Vector4& inside)
        {
            Vector4 normal = Normalize3(Cross3(b - a, c - a));
            // The order of a, b and c decides which way the cross product points, so the sign is
            // settled by testing `inside`. The three points must not lie on one line, and `inside`
            // must not lie on the plane.
            if (Dot3(normal, inside - a) < 0.0f)
                normal = normal * -1.0f;
            return {normal.x, normal.y, normal.z, -Dot3(normal, a)};
        }

        Vector4 PlaneFacing(const Vector4& normal, const Vector4& point)
        {
            // Expects a unit normal that already points into the volume.
            return {normal.x, normal.y, normal.z, -Dot3(normal, point)};
        }
    }

    PerspectiveCamera::PerspectiveCamera(const Vector4& eyePoint, const Vector4& targetPoint, const Vector4& upVector,
                                         float fieldOfView, float aspectRatio, float nearDistance, float farDistance,
                                         float speed)
        : Camera(eyePoint, targetPoint, upVector, speed, Perspective), fov(fieldOfView), aspect(aspectRatio),
          zNear(nearDistance), zFar(farDistance)
    {
    }

    Matrix4* PerspectiveCamera::UpdateProjection()
    {
        if (!projectionValid)
        {
            float t = std::tan(fov / 2.0f);
            float n = zNear, f = zFar;
            projection = Matrix4();
            projection.At(0, 0) = 1.0f / t;
            // Height is aspect times width, so y is scaled up by its inverse: with t = 1 and
            // aspect 0.5, x is scaled by 1 and y by 2.
            projection.At(1, 1) = 1.0f / (aspect * t);
            // Depth ends up in -1..1 after the division by w = -z. With n = 1 and f = 3 the
            // entries are -2 and -3: z = -1 gives (2 - 3) / 1 = -1, and z = -3 gives (6 - 3) / 3 =
            // 1.
            projection.At(2, 2) = -(f + n) / (f - n);
            projection.At(2, 3) = -1.0f;
            projection.At(3, 2) = -2.0f * f * n / (f - n);
            projectionValid = true;
        }
        return &projection;
    }

    void PerspectiveCamera::UpdateFrustum()
    {
        Vector4 d = direction;
        Vector4 right = Normalize3(Cross3(d, up));
        Vector4 upward = Normalize3(Cross3(right, d));
        float t = std::tan(fov / 2.0f);

        // Step 1: the four corners of each of the near and far rectangles.
        Vector4* corner = frustum->corners;
        // Near comes before far, and the four writes follow the order of Frustum::Corner; step 2
        // looks the corners up by those names.
        for (float distance : {zNear, zFar})
        {
            Vector4 centre = eye + d * distance;
            Vector4 halfWidth = right * (t * distance);
            Vector4 halfHeight = upward * (t * distance * aspect);
            *corner++ = centre + halfHeight - halfWidth;
            *corner++ = centre + halfHeight + halfWidth;
            *corner++ = centre - halfHeight - halfWidth;
            *corner++ = centre - halfHeight + halfWidth;
        }
        // Corners are points, so w is set to 1 whatever the vector sums left there.
        for (Vector4& c : frustum->corners)
            c.w = 1.0f;

        // Step 2: side planes through the eye and two far corners, turned inwards.
        const Vector4* c = frustum->corners;
        // A point on the view axis midway between near and far, which lies on the inner side of
        // all four side planes.
        Vector4 inside = eye + d * ((zNear + zFar) * 0.5f);
        frustum->planes[Frustum::Top] = PlaneThrough(eye, c[Frustum::FarTopLeft], c[Frustum::FarTopRight], inside);
        frustum->planes[Frustum::Bottom] = PlaneThrough(eye, c[Frustum::FarBottomLeft], c[Frustum::FarBottomRight], inside);
        frustum->planes[Frustum::Left] = PlaneThrough(eye, c[Frustum::FarTopLeft], c[Frustum::FarBottomLeft], inside);
        frustum->planes[Frustum::Right] = PlaneThrough(eye, c[Frustum::FarTopRight], c[Frustum::FarBottomRight], inside);
        // Near keeps what lies ahead of it and far what lies before it, hence the opposite
        // normals.
        frustum->planes[Frustum::Near] = PlaneFacing(d, eye + d * zNear);
        frustum->planes[Frustum::Far] = PlaneFacing(d * -1.0f, eye + d * zFar);
    }

    std::string PerspectiveCamera::ToString() const
    {
        std::ostringstream out;
        // FromString reads the values back in this order, rounded to the stream's default six
        // significant digits.
        out << Camera::ToString() << fov << ' ' << aspect << ' ' << zNear << ' ' << zFar << '\n';
        return out.str();
    }

    void PerspectiveCamera::FromString(const std::string& text)
    {
        Camera::FromString(text);
        std::istringstream in(LineAt(SplitLines(text), 1));
        in >> fov >> aspect >> zNear >> zFar;
        projectionValid = false;
    }
}
