#pragma once

// For scripted play (--report-aim): what a shot fired now would do, as one
// console line, printed whenever it changes. A script then waits for the
// state it needs (a demon in the crosshair, the gun ready) rather than for a
// time, which depends on how fast the build runs: the player falls from the
// start point for the first second or so of a game, and the gun cools down
// in simulated time.

#include <string>

#include "Game/Actors/Rules.h"

namespace Game
{
    // "Aim: Enemy03, gun ready", "Aim: Enemy01 Enemy02, gun cooling" or "Aim:
    // no demon, gun ready": the living demons a shot from the eye along
    // `forward` would hurt (AimShot), and whether a click now is fired by the
    // next fire step.
    std::string AimLine(const Cast& cast, const Engine::PhysicsWorld& physics, const Engine::Vector4& eye,
                        const Engine::Vector4& forward);
}
