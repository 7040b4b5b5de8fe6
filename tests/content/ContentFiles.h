#pragma once
// Paths of the game's content and a loader that reads a model the way the game's
// model loader does (same Assimp post-processing), for the content checks.
#include <memory>
#include <string>
#include <vector>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

namespace Content
{
    constexpr const char* kLevel = "Data/Level/level.fbx";
    constexpr const char* kLevelCollision = "Data/Level/level_col.fbx";
    constexpr const char* kDemon = "Data/Level/demon.fbx";
    constexpr const char* kFireball = "Data/Level/plasma.fbx";

    // Tangent space, join identical vertices, triangulate, generate normals, limit bone
    // weights, improve cache locality, flip UVs; pre-transform vertices for static models.
    constexpr unsigned kLoaderFlags = 0x800A2B;
    constexpr unsigned kPreTransformVertices = 0x100;

    struct LoadedModel
    {
        std::unique_ptr<Assimp::Importer> importer;
        const aiScene* scene = nullptr;
        std::string error;
    };

    LoadedModel LoadModel(const std::string& path, bool preTransform);

    // Diffuse texture file of every material that names one, as the game resolves it:
    // the model's directory followed by the path stored in the file.
    std::vector<std::string> MaterialTexturePaths(const aiScene& scene, const std::string& modelPath);

    bool FileExists(const std::string& path);
}
