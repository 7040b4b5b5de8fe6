#pragma once

// Reads any model file Assimp understands into flat triangle arrays in world
// space (the node hierarchy is baked in), one material index per triangle.
// Shared by lumivex-render and the benchmark so both see the same triangles.

#include <array>
#include <string>
#include <vector>

namespace LumivexTools
{
    struct Vec3
    {
        float x = 0.0f, y = 0.0f, z = 0.0f;
    };

    struct LoadedTriangle
    {
        std::array<Vec3, 3> positions;
        std::array<Vec3, 3> normals;         // face normal where the file has none
        std::array<float, 6> uvs{};          // (u, v) per corner; zero where the file has none
        int material = 0;                    // index into LoadedModel::diffuseTextures
    };

    struct LoadedModel
    {
        std::vector<LoadedTriangle> triangles;
        std::vector<std::string> diffuseTextures; // per material: absolute or model-relative path, "" if none
        Vec3 boundsMin{1e30f, 1e30f, 1e30f};
        Vec3 boundsMax{-1e30f, -1e30f, -1e30f};
    };

    // Throws std::runtime_error naming the file and Assimp's own message when
    // the file cannot be read or holds no triangles.
    LoadedModel LoadModel(const std::string& path);
}
