#pragma once

#include <memory>

#include "Engine/Cameras/Camera.h"
#include "Engine/Components/Component.h"

namespace Engine
{
    // Attaches an owned camera to an entity and moves it by its pending
    // movement once per simulation step.
    class alignas(16) CameraComponent : public Component
    {
    public:
        explicit CameraComponent(Camera* camera);
        ~CameraComponent() override;

        bool QueryFlag() const override { return false; }
        // Moves eye and target by moveSpeed * dt along the normalised
        // moveDirection, then clears it and the view's valid flag.
        void Update(float dt) override;
        // "CameraComponent", then the camera's own lines.
        std::string ToString() const override;
        // Replaces the camera by a default one when the text names the other
        // type (0 orthographic, 1 perspective), then reads the camera's lines.
        void FromString(const std::string& text) override;

        std::unique_ptr<Camera> camera;
    };
}
