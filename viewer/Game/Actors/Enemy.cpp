#include "Game/Actors/Enemy.h"

#include "Physics/Components/CharacterComponent.h"

namespace Game
{
    Engine::CharacterRecord* Enemy::Character() const
    {
        return entity->GetComponents().GetComponent<Engine::CharacterComponent>()->character.get();
    }

    void SwitchClip(Enemy& enemy, uint32_t index)
    {
        for (Engine::SkinningComponent* part : enemy.animatedParts)
        {
            part->currentClip = index;
            part->time = part->clips.size() > index ? part->clips[index].start : 0.0f;
        }
    }
}
