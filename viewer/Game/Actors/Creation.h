#pragma once

// Building the actors' entity trees in the scene. Every created entity is
// registered with Scene::AddEntity.

#include <string>

#include "Engine/Models/Model.h"
#include "Engine/Scene/Scene.h"
#include "Game/Actors/Cast.h"
#include "Game/Actors/Sounds.h"

namespace Game
{
    // One root entity per mesh of `model`, named base + "_" + the mesh name.
    // Visible: mesh and material. Collision: mesh only (never drawn), plus a
    // static triangle-mesh body unless the model is skinned.
    void CreateLevelEntities(Engine::Scene& scene, const std::string& baseName, Engine::Model& model, bool collision);

    // A root entity at `position` with a character capsule.
    Engine::Entity* CreatePlayer(Engine::Scene& scene, const std::string& name, const Engine::Vector4& position,
                                 float radius, float height, float stepHeight);

    // The enemy's root (character capsule) and one animated child per mesh,
    // standing upright at the capsule's feet, with the four demon clips.
    void CreateEnemy(Engine::Scene& scene, Enemy& enemy, const std::string& name, const Engine::Vector4& position,
                     Engine::Model& model, SoundBank& sounds);

    // A projectile's root (parked far away) and its drawn children; makes
    // the probe directions on first use.
    void CreateProjectile(Engine::Scene& scene, Cast& cast, Projectile& projectile, const std::string& name,
                          Engine::Model& model);
}
