#pragma once
// The game's content loaded the way the game loads it: the project's model loader with the
// game's three resource managers, the level, collision level and fireball pre-transformed and
// the demon skinned. Loaded once per test process and shared by the content checks.
#include <string>
#include <vector>

#include "Engine/Log/Log.h"
#include "Engine/Models/Model.h"
#include "Engine/Models/SkinnedModel.h"
#include "Engine/Resources/ResourceManager.h"
#include "Engine/Resources/Texture.h"

namespace Content
{
    constexpr const char* kLevel = "Data/Level/level.fbx";
    constexpr const char* kLevelCollision = "Data/Level/level_col.fbx";
    constexpr const char* kDemon = "Data/Level/demon.fbx";
    constexpr const char* kFireball = "Data/Level/plasma.fbx";

    struct GameContent
    {
        Engine::Log log;
        Engine::ResourceManager<Engine::Model> models;
        Engine::ResourceManager<Engine::Mesh> meshes;
        Engine::ResourceManager<Engine::Texture> textures;
        Engine::Model* level = nullptr;
        Engine::Model* collision = nullptr;
        Engine::SkinnedModel* demon = nullptr;
        Engine::Model* fireball = nullptr;
    };

    // Loads on first use; a model that fails to load stays null.
    GameContent& Loaded();

    // The texture entry a mesh is drawn with (its material's), or null.
    const Engine::ResourceEntry<Engine::Texture>* MeshTexture(const Engine::Model& model, size_t mesh);
}
