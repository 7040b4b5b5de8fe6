/*
 * Brings a model file into the engine's resource managers. LoadModel opens the file, tries it in a
 * child process, imports it for real only after that trial passes, and hands the scene to
 * ImportScene. There, textures come first because meshes look them up by material index, then the
 * meshes, and last, for animated files, the skeleton and the first pose. materialTextures carries
 * the texture of each material between these steps and is cleared at both ends. Ownership moves
 * from local unique_ptrs to the managers as each object is registered.
 */
#include "Loaders/ModelLoader.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "Engine/Meshes/SkinnedMesh.h"
#include "Engine/Models/SkinnedModel.h"
#include "Loaders/BoundedImport.h"
#include "Loaders/LoaderLog.h"
#include "Loaders/MeshBuilder.h"
#include "Loaders/ModelPaths.h"
#include "Loaders/SkeletonImport.h"
#include "Loaders/TextureLoader.h"

namespace Loaders
{
    namespace
    {
        // Tangent space, joined vertices, triangles, normals, at most four bone
        // weights per vertex, cache-friendly order, and texture rows from the top.
        constexpr unsigned kImportFlags = aiProcess_CalcTangentSpace | aiProcess_JoinIdenticalVertices |
                                          aiProcess_Triangulate | aiProcess_GenNormals |
                                          aiProcess_LimitBoneWeights | aiProcess_ImproveCacheLocality |
                                          aiProcess_FlipUVs;
        // A changed flag stops the build here. The low bits add up as 0x1 + 0x2 + 0x8 + 0x20 =
        // 0x2B, then 0x200 and 0x800 give 0xA2B, and the UV flip adds 0x800000.
        static_assert(kImportFlags == 0x800A2B, "the import flags the game's assets were made for");

        constexpr const char* kDefaultTextureName = "Default";
        constexpr std::size_t kDefaultTextureSide = 8;

        // Discards what is written; stands in when the loader was given no log.
        Engine::Log& SilentLog()
        {
            // Built on first use and shared by every loader without a log, so the helpers that
            // take a Log reference always get a valid one.
            static Engine::Log silent;
            return silent;
        }

        // The plain texture of materials without a usable diffuse image: opaque white.
        void MakeDefaultTexture(Engine::Texture& texture)
        {
            // 8 x 8 pixels of 4 bytes make 256 bytes. The level array stays null with a level
            // count of 1, because this texture does not go through BuildMipmaps.
            const std::size_t bytes = kDefaultTextureSide * kDefaultTextureSide * 4;
            texture.width = texture.height = kDefaultTextureSide;
            texture.bytesPerPixel = 4;
            texture.channels = 4;
            texture.levelCount = 1;
            texture.levels.reset();
            texture.hasAlpha = false;
            texture.pixels = std::make_unique<std::uint8_t[]>(bytes);
            std::fill(texture.pixels.get(), texture.pixels.get() + bytes, std::uint8_t{255});
            texture.name = kDefaultTextureName;
        }
    }

    ModelLoader::ModelLoader(Engine::Log* log, Engine::ResourceManager<Engine::Model>* models,
                             Engine::ResourceManager<Engine::Mesh>* meshes,
                             Engine::ResourceManager<Engine::Texture>* textures)
        : log(log), models(models), meshes(meshes), textures(textures)
    {
    }

    void ModelLoader::Write(const char* tag, const std::string& message)
    {
        if (log)
            log->Write(tag, message);
    }

    Engine::Model* ModelLoader::LoadModel(const std::string& path, const std::string& assetRoot, bool preTransform)
    {
        if (!models || !meshes || !textures)
        {
            Write(kManagersLogTag, "Error: Managers NOT set");
            return nullptr;
        }
        if (!std::ifstream(path).is_open())
        {
            Write(kModelLogTag, "File " + path + " does not exist!");
            return nullptr;
        }
        Write(kModelLogTag, "Importing file: " + path);
        // Pre-transforming adds 0x100, so the flags become 0x800B2B. The trial and the real import
        // must get the same value, or the trial would say nothing about the real one.
        const unsigned flags = kImportFlags | (preTransform ? aiProcess_PreTransformVertices : 0u);

        // A damaged file can make the importer allocate without bound: it is
        // tried under a ceiling first (BoundedImport.h).
        std::error_code sizeError;
        // The error_code overload keeps a failed size query from throwing. The size then counts as
        // 0, which leaves only the 128 MiB base ceiling; a 1 MiB file gets 128 + 256 = 384 MiB.
        const uintmax_t fileBytes = std::filesystem::file_size(path, sizeError);
        const ImportTrial trial = TryImport(path, flags, sizeError ? 0 : uint64_t(fileBytes));
        if (trial.outcome == ImportTrial::Refused)
        {
            const std::string refusal = "Loading of file " + path + " refused: it " + trial.message + "!";
            std::cout << refusal << "\n";
            Write(kModelLogTag, refusal);
            return nullptr;
        }
        if (trial.outcome == ImportTrial::Failed)
        {
            std::cout << trial.message << "\n";
            Write(kModelLogTag, "Loading of file " + path + " failed!");
            return nullptr;
        }

        // The importer owns the scene and frees it when this function returns, so ImportScene must
        // copy whatever the model keeps.
        Assimp::Importer importer;
        // Helper pivot nodes would carry part of a bone's transform that its
        // animation channel applies again; without them such files pose right
        // (the trial import sets the same).
        importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
        const aiScene* scene = importer.ReadFile(path, flags);
        // Still needed after a passed trial: the outcome is also Imported where no child could be
        // started, so this can be the first real attempt.
        if (!scene || !scene->mRootNode)
        {
            std::cout << importer.GetErrorString() << "\n";
            Write(kModelLogTag, "Loading of file " + path + " failed!");
            return nullptr;
        }
        return ImportScene(*scene, path, assetRoot);
    }

    std::unique_ptr<Engine::Texture> ModelLoader::LoadDiffuseTexture(const aiMaterial& material,
                                                                     const std::string& directory,
                                                                     const std::string& assetRoot)
    {
        aiString stored;
        // A null result is a normal outcome here, not an error: RegisterMaterialTexture turns it
        // into the shared default.
        if (material.GetTextureCount(aiTextureType_DIFFUSE) == 0 ||
            material.GetTexture(aiTextureType_DIFFUSE, 0, &stored) != AI_SUCCESS)
            return nullptr;

        Engine::Log& sink = log ? *log : SilentLog();
        std::unique_ptr<Engine::Texture> texture =
            LoadTextureFile(directory + TexturePathInModelDirectory(stored.C_Str(), assetRoot), sink);
        if (texture)
            BuildMipmaps(*texture, sink);
        return texture;
    }

    Engine::Texture* ModelLoader::RegisterMaterialTexture(std::unique_ptr<Engine::Texture> loaded)
    {
        if (!loaded)
        {
            // Has to be asked before GetOrCreate, which makes the entry exist. Only the first
            // fallback fills in the pixels; later ones reuse them.
            const bool existed = textures->Find(kDefaultTextureName) != nullptr;
            Engine::Texture* fallback = textures->GetOrCreate(kDefaultTextureName);
            if (!existed)
                MakeDefaultTexture(*fallback);
            return fallback;
        }

        // Names are registered with forward slashes, so two spellings of one path meet in a single
        // entry.
        std::string name = loaded->name;
        std::replace(name.begin(), name.end(), '\\', '/');
        Engine::Texture* registered = textures->Add(name, loaded.get());
        if (registered == loaded.get())
            loaded.release(); // the manager owns it now
        // Otherwise an earlier material registered the same file, and this copy goes.
        registered->name = name;
        return registered;
    }

    std::string ModelLoader::UniqueMeshName(const std::string& wanted)
    {
        if (!meshes->Find(wanted))
            return wanted;
        Write(kModelLogTag, "Warning: Mesh name '" + wanted + "' is not unique!");
        // Tries suffixes from 0 upward: when "demon_Body" is taken, "demon_Body_0" comes next,
        // then "demon_Body_1". Loading the same file again takes this path for its meshes.
        for (unsigned long k = 0;; ++k)
        {
            const std::string candidate = wanted + "_" + std::to_string(k);
            if (!meshes->Find(candidate))
                return candidate;
            Write(kModelLogTag, "Warning: Mesh name '" + candidate + "' is not unique!");
        }
    }

    Engine::Model* ModelLoader::ImportScene(const aiScene& scene, const std::string& path,
                                            const std::string& assetRoot)
    {
        // Repeated from LoadModel because this method is public and can be called directly with a
        // scene in memory.
        if (!models || !meshes || !textures)
        {
            Write(kManagersLogTag, "Error: Managers NOT set");
            return nullptr;
        }
        Engine::Log& sink = log ? *log : SilentLog();
        const std::string directory = ModelDirectory(path);

        // Materials: the diffuse texture of each, registered, or the shared default.
        InitImageLibrary();
        // Each slot ends up holding the registered texture of its material.
        materialTextures.clear();
        for (unsigned i = 0; i < scene.mNumMaterials; ++i)
            materialTextures.push_back(
                RegisterMaterialTexture(LoadDiffuseTexture(*scene.mMaterials[i], directory, assetRoot)));

        // The model, skinned when the file is animated.
        const std::string name = ModelName(path);
        const bool animated = scene.mNumAnimations > 0 && scene.mAnimations && scene.mRootNode;
        std::unique_ptr<Engine::Model> model;
        // A non-owning view of the object that `model` owns. Null marks a static model in the rest
        // of the function.
        Engine::SkinnedModel* skinned = nullptr;
        if (animated)
        {
            Write(kModelLogTag, "Info: Loading SkinnedModel'" + name + "'...");
            auto created = std::make_unique<Engine::SkinnedModel>(name, meshes, textures);
            skinned = created.get();
            model = std::move(created);
        }
        else
        {
            Write(kModelLogTag, "Info: Loading Model '" + name + "'...");
            model = std::make_unique<Engine::Model>(name, meshes, textures);
        }

        // Meshes in file order, each with the texture entry of its material.
        for (unsigned i = 0; i < scene.mNumMeshes; ++i)
        {
            const aiMesh& source = *scene.mMeshes[i];
            std::unique_ptr<Engine::Mesh> mesh;
            if (skinned)
                mesh = BuildSkinnedMesh(source, *skinned, sink);
            else
                mesh = BuildStaticMesh(source, *model, sink);

            mesh->name = UniqueMeshName(name + "_" + source.mName.C_Str());
            // UniqueMeshName has just found this name free, so no earlier mesh competes for it and
            // ownership can be released without the comparison that textures need.
            Engine::Mesh* registered = meshes->Add(mesh->name, mesh.get());
            mesh.release();

            // Stays empty when the material index is out of range or the texture has no entry. It
            // is pushed regardless, so meshTextures[i] keeps matching meshList[i].
            std::vector<Engine::ResourceEntry<Engine::Texture>*> entries;
            if (source.mMaterialIndex < materialTextures.size())
                if (auto* entry = textures->FindByResource(materialTextures[source.mMaterialIndex]))
                    entries.push_back(entry);
            model->meshList.push_back(registered);
            model->meshTextures.push_back(std::move(entries));
            Write(kModelLogTag, registered->name);
        }

        // Skeleton and animation, then the pose at time 0.
        if (skinned)
        {
            // The order matters: building the meshes registered the bones, this call sizes the
            // per-bone arrays to their count, and BakeAnimation fills tracks in those arrays.
            ReadBoneHierarchy(*scene.mRootNode, *skinned);
            BakeAnimation(*scene.mAnimations[0], *skinned, sink);
            skinned->Evaluate(0.0f);
            // The cast holds because a skinned model gets its meshes from BuildSkinnedMesh alone.
            // Their records are zero until this first skinning, which needs the pose just
            // evaluated.
            for (Engine::Mesh* mesh : skinned->meshList)
                static_cast<Engine::SkinnedMesh*>(mesh)->Skin(*skinned);
        }

        Write(kModelLogTag, "Model initialized!");
        materialTextures.clear();
        // Released before Add, so the model outlives this function whether or not the manager
        // takes it.
        Engine::Model* result = model.release();
        models->Add(path, result); // keeps the first model of a path; later ones stay the caller's
        return result;
    }
}
