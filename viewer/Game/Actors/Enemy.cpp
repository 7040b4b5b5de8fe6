#include "Game/Actors/Enemy.h"

#include <cmath>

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

namespace Game
{
    float HeadingTowards(float x, float z) { return std::atan2(x, z); }

    void Face(Enemy& enemy, float heading)
    {
        enemy.heading = heading;
        Engine::Transform& transform = *enemy.entity->GetTransform();
        // Matrices built from a quaternion hold the usual rotation's rows and
        // transform points as rows, which turns them the opposite way: hence
        // the negated angle, so that +z goes to (sin h, 0, cos h).
        transform.rotation = Engine::AxisAngle({0.0f, 1.0f, 0.0f, 0.0f}, -heading);
        transform.clean = false;
    }
}
