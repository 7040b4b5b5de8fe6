/*
 * Keeps a look-at camera whose eye and target are the source values, while the unit direction and
 * the view matrix are derived from them. Changes to the target refresh the direction at once but
 * only mark the matrix stale; UpdateView rebuilds it and marks it valid.
 */
#include "Engine/Cameras/Camera.h"

#include <sstream>

#include "Engine/Components/TextForm.h"

namespace Engine
{
    Camera::Camera(const Vector4& eyePoint, const Vector4& targetPoint, const Vector4& upVector, float speed, int kind)
        : eye(eyePoint), target(targetPoint), up(upVector), moveDirection{0, 0, 0, 0}, moveSpeed(speed),
          frustum(std::make_unique<Frustum>()), type(kind)
    {
        UpdateDirection();
    }

    Camera::~Camera() = default;

    void Camera::UpdateDirection() { direction = Normalize3(target - eye); }

    void Camera::LookAt(const Vector4& newTarget)
    {
        target = newTarget;
        UpdateDirection();
        viewValid = false;
    }

    Matrix4* Camera::UpdateView()
    {
        // With the eye at (0, 0, 5), the target at the origin and up along y, f is (0, 0, -1), s
        // is (1, 0, 0) and u is (0, 1, 0). Element (3, 2) is then -5, so the target lies at -z in
        // view space. Recomputing u means up need not be perpendicular to f, but it must not be
        // parallel to it.
        Vector4 f = Normalize3(target - eye);
        Vector4 s = Normalize3(Cross3(f, up));
        Vector4 u = Normalize3(Cross3(s, f));
        view = IdentityMatrix();
        for (int i = 0; i < 3; ++i)
        {
            view.At(i, 0) = s[i];
            view.At(i, 1) = u[i];
            view.At(i, 2) = -f[i];
        }
        view.At(3, 0) = -Dot3(s, eye);
        view.At(3, 1) = -Dot3(u, eye);
        view.At(3, 2) = Dot3(f, eye);
        view.At(3, 3) = 1.0f;
        viewValid = true;
        return &view;
    }

    void Camera::Rotate(float yaw, float pitch)
    {
        Vector4 d = direction;
        // A horizontal axis at right angles to the direction. Looking straight up or down leaves
        // it no length, and the pitch is then skipped.
        Vector4 pitchAxis = Normalize3({d.z, 0.0f, -d.x, 0.0f});
        Quaternion yawRotation = AxisAngle({0.0f, 1.0f, 0.0f, 0.0f}, yaw);
        Quaternion pitchRotation = Length3(pitchAxis) > 0.0f ? AxisAngle(pitchAxis, -pitch) : IdentityQuaternion();
        direction = Engine::Rotate(Multiply(yawRotation, pitchRotation), {d.x, d.y, d.z, 0.0f});
        // The target ends up one unit from the eye, whatever its distance was before.
        target = eye + direction;
        target.w = eye.w;
        viewValid = false;
    }

    std::string Camera::ToString() const
    {
        std::ostringstream out;
        for (const Vector4* v : {&eye, &target, &up, &moveDirection})
            out << v->x << ' ' << v->y << ' ' << v->z << ' ' << v->w << ' ';
        out << moveSpeed << ' ' << type << '\n';
        return out.str();
    }

    void Camera::FromString(const std::string& text)
    {
        std::istringstream in(LineAt(SplitLines(text), 0));
        for (Vector4* v : {&eye, &target, &up, &moveDirection})
            in >> v->x >> v->y >> v->z >> v->w;
        // The type is read to match ToString's order but dropped; the object keeps the one it was
        // constructed with.
        int ignoredType = 0;
        in >> moveSpeed >> ignoredType;
        UpdateDirection();
        viewValid = false;
    }

    // Maps distance n to depth 0 and f to 1, not linearly: with n = 1 and f = 100, distance 2
    // already gives about 0.505. DepthToDistance is the inverse.
    float Camera::DistanceToDepth(float z, float n, float f) { return n * f / (n - f) / z + f / (f - n); }

    float Camera::DepthToDistance(float x, float n, float f) { return n * f / (n - f) / (x - f / (f - n)); }
}
