#pragma once
// The demon as the game draws it: the skinned model evaluated and its meshes skinned by the
// engine at a tick, then carried through the enemy's mesh entity (scale 10, a quarter turn
// about x, position (0, 0, -7.5)) onto the character body's position.
#include <vector>

#include "Engine/Models/SkinnedModel.h"
#include "SceneGeometry.h"

namespace Content
{
    struct PosedVertex
    {
        Vec3 position; // world
        Vec3 normal;   // world, not renormalised
        float u = 0.0f, v = 0.0f;
    };

    // Three vertices per triangle of every mesh, in mesh and record order.
    std::vector<PosedVertex> PoseDemon(Engine::SkinnedModel& demon, float tick, const Vec3& body);

    std::vector<Vec3> Positions(const std::vector<PosedVertex>& vertices);
}
