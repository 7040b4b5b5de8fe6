#pragma once

// The entity tree flattened for the tracer: every entity with its world
// matrix (the 64 bytes the library takes as an instance transformation).

#include <vector>

#include "Engine/Math/Matrix4.h"
#include "Engine/Scene/Entity.h"
#include "Engine/Scene/Scene.h"

namespace Game
{
    struct RenderItem
    {
        Engine::Entity* entity;
        Engine::Matrix4 world;
    };
    using RenderList = std::vector<RenderItem>;

    // Appends one item per entity of `scene`'s tree, root first, then a
    // parent's children last-first (a stack walk). Does nothing when
    // `cameraEntity` has no camera; otherwise brings the camera's view,
    // projection and frustum up to date first. While physics runs, rigid
    // bodies take the simulated placement and characters their body's
    // position turned by their entity's own rotation (CharacterWorldMatrix);
    // everything else is local matrix times parent.
    void GatherRenderList(const Engine::Scene& scene, Engine::Entity* cameraEntity, RenderList& list);

    // A character's world matrix: the model's heading (an all-zero rotation
    // is none), then the move to the body's position. The capsule's own
    // rotation is never used.
    Engine::Matrix4 CharacterWorldMatrix(const Engine::Vector4& bodyPosition, const Engine::Quaternion& heading);
}
