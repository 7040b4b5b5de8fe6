#pragma once

#include "Game/Actors/Sounds.h"

#include "Engine/Cameras/Camera.h"
#include "Engine/Scene/Entity.h"
#include "Physics/BodyRecords.h"

namespace Game
{
    struct Player
    {
        Engine::Entity* entity = nullptr;
        float fireInterval = 0.5f; // seconds between shots
        float cooldown = 0.5f;     // seconds until the next shot; may go negative
        float health = 100.0f;
        bool fireRequest = false;  // left button, cleared by every fire step
        SoundEffect hitSound;
        SoundEffect fireSound;
        unsigned shotsFired = 0;   // for the console report at exit

        // The character body the walk vector drives.
        Engine::CharacterRecord* Character() const;
    };

    // health -= amount (not clamped); plays the hit sound (at the ear: the
    // arc on screen says where the hit came from).
    void DamagePlayer(Player& player, float amount);

    // The first-person view: the eye rides 25 units above the player's body
    // and keeps looking the way it looked; the view matrix goes stale. Every
    // step of a frame uses this eye and forward direction.
    void FollowPlayer(const Player& player, Engine::Camera& camera);
}
