#pragma once

// Model import: one model file (FBX in the game) read through Assimp becomes an
// Engine::Model, or an Engine::SkinnedModel when the file has animations, with
// one mesh per mesh of the file, the diffuse texture of every material, and
// for animated files the bone hierarchy and the first animation baked into
// per-tick samples. Meshes, textures and the model are registered with the
// three resource managers. Progress goes to the log under "LoaderAssimp".
// Each file is first imported under a memory ceiling in a child process
// (BoundedImport.h), so a damaged file is refused instead of taking the
// machine's memory.
//
// Used at start-up by the game, and by the model-info tool.

#include <memory>
#include <string>
#include <vector>

#include "Engine/Log/Log.h"
#include "Engine/Meshes/Mesh.h"
#include "Engine/Models/Model.h"
#include "Engine/Resources/ResourceManager.h"
#include "Engine/Resources/Texture.h"

struct aiMaterial;
struct aiScene;

namespace Loaders
{
    class ModelLoader
    {
    public:
        // None of the pointers is owned; all must outlive the loader. A loader
        // without managers refuses every import; without a log it imports
        // silently.
        ModelLoader(Engine::Log* log, Engine::ResourceManager<Engine::Model>* models,
                    Engine::ResourceManager<Engine::Mesh>* meshes, Engine::ResourceManager<Engine::Texture>* textures);

        // Imports the model file at `path` (relative to the working directory).
        // `assetRoot` is the directory prefix that texture paths inside the file
        // may carry; it is dropped so textures load from the model's directory.
        // `preTransform` bakes the node transformations into the vertices
        // (static scenery; it also drops animations).
        //
        // Returns the new model, or null after logging why (no managers, no such
        // file, Assimp failure). The model is registered under `path`; when a
        // model is already registered there, the new one is returned
        // unregistered and belongs to the caller (the game loads one enemy file
        // per enemy).
        Engine::Model* LoadModel(const std::string& path, const std::string& assetRoot, bool preTransform);

        // The scene half of LoadModel, for a scene that is already in memory:
        // textures are read relative to the directory of `path`.
        Engine::Model* ImportScene(const aiScene& scene, const std::string& path, const std::string& assetRoot);

        Engine::Log* log;
        Engine::ResourceManager<Engine::Model>* models;
        Engine::ResourceManager<Engine::Mesh>* meshes;
        Engine::ResourceManager<Engine::Texture>* textures;
        // Per material of the import in progress, its registered texture (the
        // file's or the shared "Default"); empty between imports.
        std::vector<Engine::Texture*> materialTextures;

    private:
        void Write(const char* tag, const std::string& message);
        std::unique_ptr<Engine::Texture> LoadDiffuseTexture(const aiMaterial& material, const std::string& directory,
                                                            const std::string& assetRoot);
        Engine::Texture* RegisterMaterialTexture(std::unique_ptr<Engine::Texture> loaded);
        std::string UniqueMeshName(const std::string& wanted);
    };
}
