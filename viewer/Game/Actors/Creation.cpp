/*
 * Assembles the entity trees of the level, the player, the enemies and the projectiles from loaded
 * models. An entity gets its components before Scene::AddEntity attaches it and assigns its id.
 * The roots of enemies and projectiles must be added before their mesh children, which are
 * attached by that id. The -1 given as parent id matches no entity, since ids count up from 1, so
 * those entities land under the scene's root.
 */
#include "Game/Actors/Creation.h"

#include "Engine/Components/MaterialComponent.h"
#include "Engine/Components/MeshComponent.h"
#include "Engine/Components/SkinningComponent.h"
#include "Engine/Meshes/SkinnedMesh.h"
#include "Physics/Components/CharacterComponent.h"
#include "Physics/Components/CollisionComponent.h"
#include "Physics/Components/RigidBodyComponent.h"

namespace Game
{
    namespace
    {
        // base + "_" + the mesh's name, with a mesh component and, when asked,
        // the material of the mesh's first texture entry (none when it has none).
        Engine::Entity* CreateMeshEntity(const std::string& baseName, Engine::Model& model, size_t mesh,
                                         bool withMaterial)
        {
            Engine::Mesh* source = model.meshList[mesh];
            auto* entity = new Engine::Entity(baseName + "_" + source->name);
            entity->GetComponents().AddComponent<Engine::MeshComponent>(source, model.meshes);
            if (withMaterial)
            {
                Engine::ResourceEntry<Engine::Texture>* texture = nullptr;
                // `meshTextures` may be shorter than `meshList`, so the size is tested before
                // indexing. A mesh without textures still gets a material component, with a null
                // texture.
                if (mesh < model.meshTextures.size() && !model.meshTextures[mesh].empty())
                    texture = model.meshTextures[mesh][0];
                entity->GetComponents().AddComponent<Engine::MaterialComponent>(model.textures, texture);
            }
            return entity;
        }

        Engine::SkinningComponent* AddSkinning(Engine::Entity& entity, Engine::Model& model, size_t mesh)
        {
            // The cast is unchecked: call this only for a model with `skinned` set, as both
            // callers do.
            auto* skinned = static_cast<Engine::SkinnedMesh*>(model.meshList[mesh]);
            return entity.GetComponents().AddComponent<Engine::SkinningComponent>(skinned, model.meshes);
        }

        Engine::Entity* CreateCharacterRoot(Engine::Scene& scene, const std::string& name,
                                            const Engine::Vector4& position, float radius, float height,
                                            float stepHeight)
        {
            auto* entity = new Engine::Entity(name);
            entity->transform.position = position;
            entity->transform.clean = false;
            // Composes the matrix now; until the first scene update it would otherwise still be
            // the identity and ignore the position.
            entity->transform.Update();
            entity->GetComponents().AddComponent<Engine::CharacterComponent>(radius, height, stepHeight,
                                                                             new Engine::CharacterRecord);
            scene.AddEntity(entity, -1, false);
            return entity;
        }
    }

    void CreateLevelEntities(Engine::Scene& scene, const std::string& baseName, Engine::Model& model, bool collision)
    {
        for (size_t i = 0; i < model.meshList.size(); ++i)
        {
            Engine::Entity* entity = CreateMeshEntity(baseName, model, i, !collision);
            Engine::ComponentMap& components = entity->GetComponents();
            // Tested before `collision`, so a skinned model gets a character capsule and never a
            // triangle-mesh body, whichever flag the caller passes.
            if (model.skinned)
            {
                entity->transform.position = {0.0f, 50.0f, 0.0f, 1.0f};
                components.AddComponent<Engine::CharacterComponent>(20.0f, 30.0f, 1.0f, new Engine::CharacterRecord);
                AddSkinning(*entity, model, i);
                entity->transform.scale = {20.0f, 20.0f, 20.0f, 1.0f};
                entity->transform.clean = false;
            }
            else if (collision)
            {
                components.AddComponent<Engine::RigidBodyComponent>(new Engine::RigidBodyRecord);
                components.AddComponent<Engine::CollisionComponent>(new Engine::TriangleMesh);
            }
            scene.AddEntity(entity, -1, false);
        }
    }

    Engine::Entity* CreatePlayer(Engine::Scene& scene, const std::string& name, const Engine::Vector4& position,
                                 float radius, float height, float stepHeight)
    {
        return CreateCharacterRoot(scene, name, position, radius, height, stepHeight);
    }

    void CreateEnemy(Engine::Scene& scene, Enemy& enemy, const std::string& name, const Engine::Vector4& position,
                     Engine::Model& model, SoundBank& sounds)
    {
        // ResetEnemy puts these starting values back for a new game, taking the timer from
        // `thinkInterval` and the place from `home`; a change here has to be matched there.
        enemy.alerted = 0;
        enemy.state = Idle;
        enemy.thinkInterval = 2.0f;
        enemy.thinkTimer = 2.0f;
        enemy.health = 100.0f;
        enemy.home = position;
        enemy.heading = 0.0f;

        enemy.entity = CreateCharacterRoot(scene, name, position, 15.0f, 20.0f, 1.0f);
        // Needs the root entity, so it follows its creation. It marks the transform stale again,
        // and the next update brings the rotation into the matrix.
        Face(enemy, 0.0f);
        for (size_t i = 0; i < model.meshList.size(); ++i)
        {
            Engine::Entity* child = CreateMeshEntity(name, model, i, true);
            if (model.skinned)
            {
                Engine::SkinningComponent* part = AddSkinning(*child, model, i);
                // The demon is modelled lying along +y at a tenth of its size.
                child->transform.scale = {10.0f, 10.0f, 10.0f, 1.0f};
                // A quaternion holds half the angle, and 0.707 is about the sine and cosine of 45
                // degrees, so this is a quarter turn.
                child->transform.rotation = {-0.707f, 0.0f, 0.0f, 0.707f};
                child->transform.position = {0.0f, 0.0f, -7.5f, 1.0f};
                child->transform.clean = false;
                child->transform.Update();
                // Pushed in table order, so that a DemonClipIndex is also the index into `clips`:
                // AttackClip, 2, finds ticks 73 to 100 without looping.
                for (const DemonClip& clip : DemonClips)
                    part->clips.push_back({clip.start, clip.end, clip.loop});
                part->currentClip = IdleClip;
                part->time = 0.0f;
                part->speed = 2.0f;
                // The component belongs to the child entity; this list only lets SwitchClip and
                // ResetEnemy reach it. For a model that isn't skinned it stays empty and both
                // loops do nothing.
                enemy.animatedParts.push_back(part);
            }
            scene.AddEntity(child, enemy.entity->id, false);
        }

        enemy.walkVector = {0.0f, 0.0f, 0.0f, 1.0f};
        enemy.dieSound.Attach(sounds.demonDies, 100.0f);
        enemy.fireSound.Attach(sounds.demonFire, 100.0f);
        enemy.hitSound.Attach(sounds.demonHit, 100.0f);
    }

    void CreateProjectile(Engine::Scene& scene, Cast& cast, Projectile& projectile, const std::string& name,
                          Engine::Model& model)
    {
        // Wipes every field, the entity pointer included, so it has to come first. It also
        // supplies the parked position copied to the transform below.
        projectile = Projectile{};
        if (!cast.probes)
            cast.probes = MakeProbeDirections();

        projectile.entity = new Engine::Entity(name);
        projectile.entity->transform.position = projectile.position;
        projectile.entity->transform.clean = false;
        projectile.entity->transform.Update();
        int rootId = scene.AddEntity(projectile.entity, -1, false);
        // Later moves touch the root alone. The mesh children keep their default transforms and
        // follow through the parent chain in GetWorldMatrix.
        for (size_t i = 0; i < model.meshList.size(); ++i)
            scene.AddEntity(CreateMeshEntity(name, model, i, true), rootId, false);
    }
}
