/*
 * Moves an owned camera once per step and rebuilds it from text, where the type number decides
 * which concrete class is needed. Update only marks the view stale, leaving the matrix to a later
 * UpdateView.
 */
#include "Engine/Cameras/CameraComponent.h"

#include <sstream>

#include "Engine/Cameras/OrthoCamera.h"
#include "Engine/Cameras/PerspectiveCamera.h"
#include "Engine/Components/TextForm.h"

namespace Engine
{
    namespace
    {
        std::unique_ptr<Camera> DefaultCamera(int type)
        {
            const Vector4 eye{0, 0, 0, 1}, target{0, 0, 1, 1}, up{0, 1, 0, 0};
            if (type == Camera::Orthographic)
                return std::make_unique<OrthoCamera>(eye, target, up, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f);
            return std::make_unique<PerspectiveCamera>(eye, target, up, 0.5f, 1.0f, 1.0f, 1000.0f, 1.0f);
        }
    }

    CameraComponent::CameraComponent(Camera* ownedCamera) : camera(ownedCamera) {}

    CameraComponent::~CameraComponent() = default;

    void CameraComponent::Update(float dt)
    {
        // Normalising first makes only the heading count: moveDirection (3, 0, 4) at moveSpeed 2
        // with dt 0.5 gives the step (0.6, 0, 0.8).
        Vector4 step = Normalize3(camera->moveDirection) * (camera->moveSpeed * dt);
        step.w = 0.0f;
        // Eye and target shift by the same step, so direction stays correct without being
        // recomputed.
        camera->eye = camera->eye + step;
        camera->target = camera->target + step;
        camera->moveDirection = {0.0f, 0.0f, 0.0f, 0.0f};
        camera->viewValid = false;
    }

    std::string CameraComponent::ToString() const { return "CameraComponent\n" + camera->ToString(); }

    void CameraComponent::FromString(const std::string& text)
    {
        std::istringstream in(text);
        std::string typeName;
        in >> typeName;
        float value = 0.0f;
        // Skips four vectors and moveSpeed, 4 * 4 + 1 = 17 numbers, to reach the type. Text that
        // ends early leaves type at -1, which keeps the present camera.
        for (int i = 0; i < 17; ++i)
            in >> value;
        int type = -1;
        in >> type;
        // Only the two known kinds can replace the camera.
        if ((type == Camera::Orthographic || type == Camera::Perspective) && (!camera || type != camera->type))
            camera = DefaultCamera(type);
        if (camera)
            camera->FromString(JoinTwoLines(SplitLines(text), 1));
    }
}
