/*
 * Turns world points into screen marks: each is projected onto the camera's axes, dropped when off
 * screen or when a physics ray stops short of it, and otherwise given a width that shrinks with
 * depth and an alpha from its remaining seconds.
 */
#include "Game/Present/ShotMarks.h"

#include <algorithm>
#include <cmath>

namespace Game
{
    bool ProjectToView(const Engine::PerspectiveCamera& camera, const Engine::Vector4& point, float& x, float& y,
                       float& depth)
    {
        const Engine::Vector4 forward = Engine::Normalize3(camera.direction);
        const Engine::Vector4 right = Engine::Normalize3(Engine::Cross3(forward, camera.up));
        // The camera's up need not be perpendicular to its direction; this one is, and it has unit
        // length because both factors do.
        const Engine::Vector4 up = Engine::Cross3(right, forward);
        const Engine::Vector4 offset = point - camera.eye;
        depth = Engine::Dot3(offset, forward);
        if (depth < camera.zNear)
            return false;
        // Half the view's height at this depth: with a field of view of 90 degrees and a depth of
        // 10 it is 10, so a point 5 above the axis gets y = 0.5.
        const float halfHeight = std::tan(0.5f * camera.fov) * depth;
        x = Engine::Dot3(offset, right) / (halfHeight * camera.aspect);
        y = Engine::Dot3(offset, up) / halfHeight;
        return true;
    }

    std::vector<HudView::Mark> VisibleMarks(const std::vector<ShotMarkAt>& marks,
                                            const Engine::PerspectiveCamera& camera,
                                            const Engine::PhysicsWorld& physics)
    {
        std::vector<HudView::Mark> shown;
        for (const ShotMarkAt& mark : marks)
        {
            float x = 0.0f, y = 0.0f, depth = 0.0f;
            // The view ends at 1; the margin keeps marks whose centre lies just outside.
            if (!ProjectToView(camera, mark.at, x, y, depth) || std::fabs(x) > 1.2f || std::fabs(y) > 1.2f)
                continue;
            // Hidden when the ray to it stops well short of it.
            const Engine::Vector4 towards = mark.at - camera.eye;
            const float distance = Engine::Length3(towards);
            float hit = -1.0f;
            // The surface the mark lies on stops the ray at about `distance`; the slack of 2 keeps
            // it from hiding its own mark.
            if (distance > 0.0f && physics.RayTest(camera.eye, Engine::Normalize3(towards), hit) && hit < distance - 2.0f)
                continue;
            const float halfHeight = std::tan(0.5f * camera.fov) * depth;
            // Where the view is 100 world units to each side, the width is 14 / 100 = 0.14; at
            // 1000 the 0.014 is raised to 0.045.
            const float size = std::max(ShotMarkLeastSize, 2.0f * ShotMarkRadius / (halfHeight * camera.aspect));
            // Full for most of its time, then fading out.
            const float alpha = std::min(1.0f, mark.seconds / (0.4f * ShotMarkSeconds));
            shown.push_back({x, y, size, alpha});
        }
        return shown;
    }
}
