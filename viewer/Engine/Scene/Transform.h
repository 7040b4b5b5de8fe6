#pragma once

// Placement of an entity: position, rotation and scale with the local matrix
// they give (see ComposeLocalMatrix: translation in group 3, scaled with the
// scale). Rigid-body and character records start with the same block.

#include "Engine/Math/Matrix4.h"

namespace Engine
{
    struct alignas(16) Placement
    {
        Matrix4 matrix = IdentityMatrix();
        Vector4 position{0.0f, 0.0f, 0.0f, 0.0f};
        Quaternion rotation{0.0f, 0.0f, 0.0f, 0.0f}; // all-zero means no rotation
        Vector4 scale{0.0f, 0.0f, 0.0f, 0.0f};

        // matrix = local matrix of position, rotation and scale.
        void Recompute() { matrix = ComposeLocalMatrix(position, rotation, scale); }
    };

    struct alignas(16) Transform : Placement
    {
        Transform() { scale = {1.0f, 1.0f, 1.0f, 1.0f}; }

        // Recomputes `matrix` when `clean` is false, then sets `clean`.
        void Update()
        {
            if (!clean)
                Recompute();
            clean = true;
        }

        // Whoever writes position, rotation or scale clears this.
        bool clean = false;
    };
}
