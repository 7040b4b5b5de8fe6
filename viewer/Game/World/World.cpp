/*
 * Loads the game's models, fills the scene with level, player, enemies and projectiles, and puts
 * the camera at its start. LoadModels must succeed before PopulateWorld, which dereferences the
 * models unchecked, and CreateCamera must run before CameraOf or StartNewGame. The World owns the
 * resource managers and the scene; the cast owns its enemies and projectiles.
 */
#include "Game/World/World.h"

#include <cstdlib>
#include <ctime>

#include "Engine/Cameras/CameraComponent.h"
#include "Engine/Cameras/PerspectiveCamera.h"
#include "Game/Actors/Creation.h"
#include "Game/Actors/NewGame.h"
#include "Loaders/ModelLoader.h"

namespace Game
{
    World::World()
        : models(std::make_unique<Engine::ResourceManager<Engine::Model>>()),
          meshes(std::make_unique<Engine::ResourceManager<Engine::Mesh>>()),
          textures(std::make_unique<Engine::ResourceManager<Engine::Texture>>()),
          scene(std::make_unique<Engine::Scene>())
    {
    }

    World::~World()
    {
        // The order is spelled out: the scene goes first because its entities were made from the
        // models, then the demon copies, then the managers that hold the shared resources.
        scene.reset();
        for (auto& demon : ownedDemons)
            demon.reset();
        models.reset();
        meshes.reset();
        textures.reset();
    }

    void World::OpenLogFile(const std::string& path)
    {
        logFile.open(path, std::ios::out | std::ios::trunc);
        log.AddOutput(7, &logFile); // a file that cannot be opened drops its lines
    }

    bool LoadModels(World& world, const std::string& assetRoot, std::string& failedPath)
    {
        Loaders::ModelLoader loader(&world.log, world.models.get(), world.meshes.get(), world.textures.get());
        auto load = [&](const char* path, bool preTransform) {
            Engine::Model* model = loader.LoadModel(path, assetRoot, preTransform);
            // Keeps the first failure only; later files are still loaded. The caller must pass
            // failedPath empty, since the result is judged by it.
            if (!model && failedPath.empty())
                failedPath = path;
            return model;
        };

        world.level = load("Data/Level/level.fbx", true);
        world.levelCollision = load("Data/Level/level_col.fbx", true);
        const char* demonPath = "Data/Level/demon.fbx";
        // Loads the same file once per enemy, so that each can have a model of its own.
        for (int i = 0; i < EnemyCount; ++i)
        {
            world.demons[i] = load(demonPath, false);
            const auto* registered = world.models->Find(demonPath);
            // The manager holds one model per path. A copy that is not the registered one has no
            // owner there, so it goes into ownedDemons, the second demon into slot 0. A registered
            // model must not be put there as well, or it would be deleted twice. The first demon
            // has no slot.
            if (i > 0 && world.demons[i] && (!registered || registered->resource.get() != world.demons[i]))
                world.ownedDemons[i - 1].reset(world.demons[i]);
        }
        world.plasma = load("Data/Level/plasma.fbx", true);
        return failedPath.empty();
    }

    void PopulateWorld(World& world, SoundBank& sounds)
    {
        Engine::Scene& scene = *world.scene;
        CreateLevelEntities(scene, "Level", *world.level, false);
        CreateLevelEntities(scene, "Level_Col", *world.levelCollision, true);

        Player& player = world.cast.player;
        player.entity = CreatePlayer(scene, "Player", PlayerStart, 15.0f, 25.0f, 5.0f);
        player.hitSound.Attach(sounds.playerHit, 100.0f);
        player.fireSound.Attach(sounds.playerFire, 40.0f);
        // Seeded from the clock, so std::rand gives a different sequence from run to run.
        std::srand(static_cast<unsigned>(std::time(nullptr)));

        // Names and places are paired by index with the demon models. Raising EnemyCount needs new
        // entries in both, as a missing name would be a null pointer.
        const char* names[EnemyCount] = {"Enemy01", "Enemy02", "Enemy03", "Enemy04"};
        const Engine::Vector4 places[EnemyCount] = {
            {200.0f, 25.0f, 200.0f, 1.0f}, {-200.0f, 25.0f, 200.0f, 1.0f},
            {200.0f, 25.0f, -200.0f, 1.0f}, {-200.0f, 25.0f, -200.0f, 1.0f}};
        for (int i = 0; i < EnemyCount; ++i)
        {
            // Held by pointer, so an enemy keeps its address when the vector grows and the
            // reference passed on stays valid.
            world.cast.enemies.push_back(std::make_unique<Enemy>());
            CreateEnemy(scene, *world.cast.enemies.back(), names[i], places[i], *world.demons[i], sounds);
        }

        for (int i = 0; i < ProjectileCount; ++i)
        {
            world.cast.projectiles.push_back(std::make_unique<Projectile>());
            Projectile& projectile = *world.cast.projectiles.back();
            CreateProjectile(scene, world.cast, projectile, "Fireball_" + std::to_string(i), *world.plasma);
            // The free list holds plain pointers into the pool above, and at the start every
            // projectile is on it.
            world.cast.freeList.push_back(&projectile);
        }
    }

    namespace
    {
        const Engine::Vector4 CameraStartEye{0.0f, 0.0f, 0.0f, 1.0f};
        const Engine::Vector4 CameraStartTarget{0.0f, 0.0f, -1.0f, 1.0f};
        const Engine::Vector4 CameraUp{0.0f, 1.0f, 0.0f, 0.0f};
    }

    void CreateCamera(World& world, float aspect)
    {
        auto* entity = new Engine::Entity("Camera");
        auto* camera = new Engine::PerspectiveCamera(CameraStartEye, CameraStartTarget, CameraUp, 1.047197f, aspect,
                                                     1.0f, 1000.0f, 0.0f);
        entity->GetComponents().AddComponent<Engine::CameraComponent>(camera);
        world.scene->AddEntity(entity, -1, false);
        world.camera = entity;
    }

    Engine::PerspectiveCamera& CameraOf(World& world)
    {
        Engine::Camera* camera = world.camera->GetComponents().GetComponent<Engine::CameraComponent>()->camera.get();
        // The cast is unchecked and relies on CreateCamera having put a PerspectiveCamera into the
        // component.
        return static_cast<Engine::PerspectiveCamera&>(*camera);
    }
}

namespace Game
{
    // Puts the cast and the camera back to their start without reloading anything. The camera's
    // aspect and projection are left alone, so a window resized earlier keeps its shape.
    void StartNewGame(World& world)
    {
        ResetCast(world.cast, *world.scene->Physics());
        Engine::PerspectiveCamera& camera = CameraOf(world);
        camera.eye = CameraStartEye;
        camera.target = CameraStartTarget;
        camera.up = CameraUp;
        // Derived from the same two points: (0, 0, -1) minus the origin is already of length 1,
        // and w cancels to 0, which makes it a direction. It has to be set along with eye and
        // target, or it would still hold the last game's view.
        camera.direction = Engine::Normalize3(CameraStartTarget - CameraStartEye);
        // The stored view belongs to the old position.
        camera.viewValid = false;
    }
}
