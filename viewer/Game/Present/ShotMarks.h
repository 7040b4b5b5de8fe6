#pragma once

// Where the shot marks show on screen: each landed point projected through
// the camera, sized by its distance, and left out when it is behind the eye
// or something now stands between it and the eye.

#include <vector>

#include "Engine/Cameras/PerspectiveCamera.h"
#include "Game/Loop/Scoreboard.h"
#include "Game/Present/Hud.h"
#include "Physics/PhysicsWorld.h"

namespace Game
{
    // The world radius a mark covers.
    constexpr float ShotMarkRadius = 7.0f;
    // The least width a mark is drawn at (device units), so a far one still shows.
    constexpr float ShotMarkLeastSize = 0.045f;

    // A point on screen (device coordinates) and its distance along the view;
    // false when it is not in front of the eye.
    bool ProjectToView(const Engine::PerspectiveCamera& camera, const Engine::Vector4& point, float& x, float& y,
                       float& depth);

    std::vector<HudView::Mark> VisibleMarks(const std::vector<ShotMarkAt>& marks,
                                            const Engine::PerspectiveCamera& camera,
                                            const Engine::PhysicsWorld& physics);
}
