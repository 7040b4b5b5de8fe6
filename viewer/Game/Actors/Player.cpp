/*
 * Gives access to the player's physics body, applies damage and carries the camera along with the
 * body. The entity must be set and have a character component.
 */
#include "Game/Actors/Player.h"

#include "Game/Actors/Sounds.h"
#include "Physics/Components/CharacterComponent.h"

namespace Game
{
    Engine::CharacterRecord* Player::Character() const
    {
        return entity->GetComponents().GetComponent<Engine::CharacterComponent>()->character.get();
    }

    void DamagePlayer(Player& player, float amount)
    {
        player.health -= amount;
        player.hitSound.Replay();
    }

    void FollowPlayer(const Player& player, Engine::Camera& camera)
    {
        Engine::Vector4 eye = player.Character()->Position() + Engine::Vector4{0.0f, 25.0f, 0.0f, 0.0f};
        eye.w = 1.0f;
        Engine::Vector4 forward = camera.direction;
        camera.eye = eye;
        camera.target = eye + forward;
        camera.target.w = 1.0f;
        // This is the old forward vector again at unit length, so following never turns the view.
        camera.direction = Engine::Normalize3(camera.target - eye);
        camera.viewValid = false;
    }
}
