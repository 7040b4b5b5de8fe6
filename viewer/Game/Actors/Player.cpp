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
}
