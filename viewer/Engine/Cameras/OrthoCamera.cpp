/*
 * Turns six extents around the eye into a projection matrix and six bounding planes. The matrix is
 * cached behind projectionValid, so code that changes an extent must clear that flag; the planes
 * have no flag and are rebuilt from eye, direction and up on every UpdateFrustum call.
 */
#include "Engine/Cameras/OrthoCamera.h"

#include <sstream>

#include "Engine/Components/TextForm.h"

namespace Engine
{
    OrthoCamera::OrthoCamera(const Vector4& eyePoint, const Vector4& targetPoint, const Vector4& upVector, float l,
                             float r, float b, float t, float n, float f, float speed)
        : Camera(eyePoint, targetPoint, upVector, speed, Orthographic), left(l), right(r), bottom(b), top(t),
          zNear(n), zFar(f)
    {
    }

    Matrix4* OrthoCamera::UpdateProjection()
    {
        if (!projectionValid)
        {
            float l = left, r = right, b = bottom, t = top, n = zNear, f = zFar;
            projection = Matrix4();
            // Each axis is scaled and shifted onto -1..1, so opposite extents must differ. With
            // left 2 and right 6 the scale is 0.5 and the shift -2: x = 2 gives -1 and x = 6 gives
            // 1.
            projection.At(0, 0) = 2.0f / (r - l);
            projection.At(1, 1) = 2.0f / (t - b);
            projection.At(2, 2) = -2.0f / (f - n);
            projection.At(3, 0) = -(r + l) / (r - l);
            projection.At(3, 1) = -(t + b) / (t - b);
            projection.At(3, 2) = -(f + n) / (f - n);
            projection.At(3, 3) = 1.0f;
            projectionValid = true;
        }
        return &projection;
    }

    void OrthoCamera::UpdateFrustum()
    {
        // The box in the camera's own axes: x across (right), y up, z along the view.
        Vector4 d = direction;
        Vector4 across = Normalize3(Cross3(d, up));
        // Recomputed from the other two axes because up need not be perpendicular to the view; it
        // must not be parallel to it, though.
        Vector4 upward = Normalize3(Cross3(across, d));
        auto plane = [this](const Vector4& normal, float extent) {
            // Inside when dot(normal, p - eye) >= extent.
            return Vector4{normal.x, normal.y, normal.z, -Dot3(normal, eye) - extent};
        };
        // Upper limits use the negated axis and negated extent: y <= top becomes -y >= -top. With
        // right 5, across (1, 0, 0) and eye x = 1, the right plane is (-1, 0, 0, 6), which reaches
        // zero at x = 6.
        frustum->planes[Frustum::Top] = plane(upward * -1.0f, -top);
        frustum->planes[Frustum::Bottom] = plane(upward, bottom);
        frustum->planes[Frustum::Left] = plane(across, left);
        frustum->planes[Frustum::Right] = plane(across * -1.0f, -right);
        frustum->planes[Frustum::Near] = plane(d, zNear);
        frustum->planes[Frustum::Far] = plane(d * -1.0f, -zFar);
    }

    std::string OrthoCamera::ToString() const
    {
        std::ostringstream out;
        out << Camera::ToString() << left << ' ' << right << ' ' << bottom << ' ' << top << ' ' << zNear << ' '
            << zFar << '\n';
        return out.str();
    }

    void OrthoCamera::FromString(const std::string& text)
    {
        Camera::FromString(text);
        std::istringstream in(LineAt(SplitLines(text), 1));
        in >> left >> right >> bottom >> top >> zNear >> zFar;
        // The cached matrix was built from the old extents.
        projectionValid = false;
    }
}
