#pragma once

// What glows in the traced world when the game's lighting is on: the level's
// fire (the brazier flames and coals) and the fireballs are drawn emissive
// (unlit, and passed by shadow rays, so the lights inside them shine out);
// the flames flicker, their triangles moved a little every frame; and each
// fireball trails fading, shrinking copies of itself along its last few
// positions. With the lighting off none of it exists and the world is drawn
// as without lights.

#include <vector>

#include "Engine/Scene/Entity.h"
#include "Game/Bridge/RenderList.h"
#include "Lumivex/Lumivex.h"

namespace Game
{
    // The emission factor of a drawable entity's instance: the level's fire
    // and the fireballs glow, nothing else (0).
    float EmissionOf(const Engine::Entity& entity);

    // Whether the entity is the level's fire, whose triangles flicker.
    bool IsLevelFire(const Engine::Entity& entity);

    // Whether the entity is a fireball's mesh, which leaves a trail.
    bool IsFireball(const Engine::Entity& entity);

    // Moves the flame triangles of a fire stream (the records BuildTriangleStream
    // makes) for the time `seconds`: each tongue leans and stretches more the
    // higher up it is (its v texture coordinate runs from 0 at the base to 1
    // at the tip); the flat coals stay.
    void FlickerFlames(std::vector<float>& stream, float seconds);

    constexpr int TrailCopies = 3;

    // The copies trailing one fireball: instances of its node, each smaller
    // and dimmer than the one before, placed where the fireball was 2, 4 and
    // 6 frames earlier.
    class FireballTrail
    {
    public:
        FireballTrail(Lumivex::Scene& scene, Lumivex::Node* node);
        // Follows the fireball to its placement of this frame.
        void Follow(const Engine::Matrix4& world);

    private:
        std::vector<Lumivex::Instance*> copies; // kept to the end of the process, like every library object
        std::vector<Engine::Matrix4> history;   // the last placements, newest first
    };

    // The trail made for a fireball entity's instance, or null.
    FireballTrail* TrailOf(Lumivex::Instance* instance);
    // Makes the trail of a fireball entity's instance.
    void AddTrail(Lumivex::Instance* instance, Lumivex::Scene& scene);
}
