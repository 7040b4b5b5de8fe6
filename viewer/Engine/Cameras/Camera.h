#pragma once

// A camera: eye, the point looked at, the up vector, a projection and the
// viewing frustum. `view` and `projection` are recomputed on request; the
// valid flags say whether the cached matrices still match.
//
// Matrices use the entity layout (translation in group 3); the view matrix
// stores column c of the usual look-at matrix in group c.

#include <memory>
#include <string>

#include "Engine/Cameras/Frustum.h"
#include "Engine/Math/Matrix4.h"

namespace Engine
{
    class alignas(16) Camera
    {
    public:
        enum Type { Orthographic = 0, Perspective = 1 };

        virtual void UpdateFrustum() = 0;
        virtual ~Camera();
        // Right-handed look-at from eye, target and up; sets viewValid.
        virtual Matrix4* UpdateView();
        // Recomputes the projection when projectionValid is false.
        virtual Matrix4* UpdateProjection() = 0;
        // One line: eye, target, up, moveDirection (4 values each), moveSpeed, type.
        virtual std::string ToString() const;
        // Reads the first line back (the type stays the class's own),
        // recomputes direction and clears viewValid.
        virtual void FromString(const std::string& text);
        virtual float DepthToDistance(float depth) const = 0;
        virtual float DistanceToDepth(float distance) const = 0;

        // Mouse look: yaw about the world up axis, pitch about the horizontal
        // axis across the view (pitch applied first). Positive yaw turns from
        // -z towards -x, positive pitch raises the view. A vertical direction
        // has no pitch axis; it is then only yawed, which leaves it unchanged.
        void Rotate(float yaw, float pitch);

        // Sets the target (and with it the direction); clears viewValid.
        void LookAt(const Vector4& newTarget);

        Matrix4 view = IdentityMatrix();
        Matrix4 projection = IdentityMatrix();
        Vector4 eye;
        Vector4 target;
        Vector4 direction;     // normalize(target - eye)
        Vector4 up;
        Vector4 moveDirection; // pending movement, consumed by CameraComponent::Update
        float moveSpeed = 0.0f; // units per second
        bool viewValid = false;
        std::unique_ptr<Frustum> frustum;
        int type = Perspective;

    protected:
        Camera(const Vector4& eye, const Vector4& target, const Vector4& up, float moveSpeed, int type);
        void UpdateDirection();

        // Shared depth mapping: 0 at zNear, 1 at zFar.
        static float DistanceToDepth(float z, float zNear, float zFar);
        static float DepthToDistance(float x, float zNear, float zFar);
    };
}
