#pragma once

#include "Engine/Cameras/Camera.h"

namespace Engine
{
    // Parallel projection of the box spanned by the six extents around the eye.
    class alignas(16) OrthoCamera : public Camera
    {
    public:
        OrthoCamera(const Vector4& eye, const Vector4& target, const Vector4& up, float left, float right,
                    float bottom, float top, float zNear, float zFar, float moveSpeed);

        // Fills the six planes of the box (corners are left as they are).
        void UpdateFrustum() override;
        Matrix4* UpdateProjection() override;
        // The camera line, then the six extents in field order.
        std::string ToString() const override;
        void FromString(const std::string& text) override;
        float DepthToDistance(float depth) const override { return Camera::DepthToDistance(depth, zNear, zFar); }
        float DistanceToDepth(float distance) const override { return Camera::DistanceToDepth(distance, zNear, zFar); }

        float left;
        float right;
        float bottom;
        float top;
        float zNear;
        float zFar;
        bool projectionValid = false;
    };
}
