/*
 * Puts the actors back to their starting state while keeping their entities. Characters are
 * respawned through the physics world, using the capsule sizes stored in their components.
 * Projectiles have no body here: their fields are reset and both lists are refilled from the
 * owning pool.
 */
#include "Game/Actors/NewGame.h"

#include "Physics/Components/CharacterComponent.h"
#include "Physics/PhysicsWorld.h"

namespace Game
{
    namespace
    {
        void Respawn(Engine::PhysicsWorld& physics, Engine::Entity& entity, const Engine::Vector4& position)
        {
            auto* character = entity.GetComponents().GetComponent<Engine::CharacterComponent>();
            physics.RespawnCharacter(character->character.get(), position, character->radius, character->height,
                                     character->stepHeight);
        }

        void ResetPlayer(Player& player, Engine::PhysicsWorld& physics)
        {
            player.cooldown = player.fireInterval;
            player.health = 100.0f;
            player.fireRequest = false;
            player.shotsFired = 0;
            Respawn(physics, *player.entity, PlayerStart);
        }

        void ResetEnemy(Enemy& enemy, Engine::PhysicsWorld& physics)
        {
            enemy.alerted = 0;
            enemy.state = Idle;
            enemy.thinkTimer = enemy.thinkInterval;
            enemy.health = 100.0f;
            enemy.walkVector = {0.0f, 0.0f, 0.0f, 1.0f};
            Respawn(physics, *enemy.entity, enemy.home);
            Face(enemy, 0.0f);
            // Has to precede the loop below, which poses each part from the clip and time set
            // here.
            SwitchClip(enemy, IdleClip);
            // Pose now, so the first frames of the new game (traced before
            // its first step) do not show the last game's poses.
            for (Engine::SkinningComponent* part : enemy.animatedParts)
                part->Update(0.0f);
        }

        void ResetProjectile(Projectile& projectile)
        {
            // The assignment below overwrites the whole struct, so the entity pointer is saved and
            // put back.
            Engine::Entity* entity = projectile.entity;
            projectile = Projectile{};
            projectile.entity = entity;
            Engine::Transform& transform = *entity->GetTransform();
            transform.position = projectile.position;
            transform.clean = false;
        }
    }

    void ResetCast(Cast& cast, Engine::PhysicsWorld& physics)
    {
        ResetPlayer(cast.player, physics);
        for (auto& enemy : cast.enemies)
            ResetEnemy(*enemy, physics);
        // Emptying both lists before the refill leaves each projectile listed exactly once, even
        // one that was in flight.
        cast.activeList.clear();
        cast.freeList.clear();
        for (auto& projectile : cast.projectiles)
        {
            ResetProjectile(*projectile);
            // The list is used from the back, so with three projectiles number 2 is taken first.
            cast.freeList.push_back(projectile.get());
        }
    }
}
