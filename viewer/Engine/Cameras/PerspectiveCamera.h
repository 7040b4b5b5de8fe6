#pragma once

#include "Engine/Cameras/Camera.h"

namespace Engine
{
    // Pinhole camera; the game's only camera. After a window resize the game
    // sets `aspect` and clears `projectionValid`.
    class alignas(16) PerspectiveCamera : public Camera
    {
    public:
        PerspectiveCamera(const Vector4& eye, const Vector4& target, const Vector4& up, float fov, float aspect,
                          float zNear, float zFar, float moveSpeed);

        // Corners of the near and far rectangles and the six planes.
        void UpdateFrustum() override;
        Matrix4* UpdateProjection() override;
        // The camera line, then "fov aspect zNear zFar".
        std::string ToString() const override;
        void FromString(const std::string& text) override;
        float DepthToDistance(float depth) const override { return Camera::DepthToDistance(depth, zNear, zFar); }
        float DistanceToDepth(float distance) const override { return Camera::DistanceToDepth(distance, zNear, zFar); }

        float fov;    // radians
        float aspect;
        float zNear;
        float zFar;
        bool projectionValid = false;
    };
}
