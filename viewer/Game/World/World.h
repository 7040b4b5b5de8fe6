#pragma once

// The game's world on the engine side: the log, the three resource managers,
// the entity scene, the models and the actors. Its destructor takes them down
// in the one order that is safe: entities (whose components give their mesh
// and texture references back), then the models the game owns, then the
// model manager, then the mesh and texture managers.

#include <array>
#include <fstream>
#include <memory>
#include <string>

#include "Engine/Cameras/PerspectiveCamera.h"
#include "Engine/Log/Log.h"
#include "Engine/Models/Model.h"
#include "Engine/Resources/ResourceManager.h"
#include "Engine/Resources/Texture.h"
#include "Engine/Scene/Scene.h"
#include "Game/Actors/Cast.h"
#include "Game/Actors/Sounds.h"

namespace Game
{
    constexpr int EnemyCount = 4;
    constexpr int ProjectileCount = 64;

    struct World
    {
        World();
        ~World();
        World(const World&) = delete;
        World& operator=(const World&) = delete;

        // Adds "Output.log" (truncated) as an output of every log line.
        void OpenLogFile(const std::string& path);

        std::ofstream logFile;
        Engine::Log log;
        std::unique_ptr<Engine::ResourceManager<Engine::Model>> models;
        std::unique_ptr<Engine::ResourceManager<Engine::Mesh>> meshes;
        std::unique_ptr<Engine::ResourceManager<Engine::Texture>> textures;
        std::unique_ptr<Engine::Scene> scene;

        Engine::Model* level = nullptr;
        Engine::Model* levelCollision = nullptr;
        std::array<Engine::Model*, EnemyCount> demons{};
        Engine::Model* plasma = nullptr;
        // The loader registers the first demon; the later loads of the same
        // file come back unregistered and are the world's to delete.
        std::array<std::unique_ptr<Engine::Model>, EnemyCount - 1> ownedDemons;

        Cast cast;
        Engine::Entity* camera = nullptr; // the "Camera" entity, once CreateCamera made it
    };

    // Loads the level, the collision level, one demon per enemy and the
    // fireball. On a failure returns false with `failedPath` set; the loader
    // has logged why.
    bool LoadModels(World& world, const std::string& assetRoot, std::string& failedPath);

    // Level and collision entities, the player, the four enemies and the 64
    // projectiles on the free list; seeds rand() with the time.
    void PopulateWorld(World& world, SoundBank& sounds);

    // The "Camera" root entity: a perspective camera at the origin looking
    // down -z, 60 degrees vertically, near 1, far 1000.
    void CreateCamera(World& world, float aspect);

    // A new game in the built world: the actors as creation left them
    // (ResetCast) and the camera looking down -z again.
    void StartNewGame(World& world);

    // The camera of the "Camera" entity CreateCamera made (a missing component is fatal).
    Engine::PerspectiveCamera& CameraOf(World& world);
}
