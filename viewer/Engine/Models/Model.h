#pragma once

// An imported model: its meshes in file order and, per mesh, the texture
// entries of its material. Meshes and textures are owned by their managers;
// the model holds one counted reference to each and gives it back when it
// is destroyed.

#include <string>
#include <vector>

#include "Engine/Meshes/Mesh.h"
#include "Engine/Resources/ResourceManager.h"
#include "Engine/Resources/Texture.h"

namespace Engine
{
    class alignas(16) Model
    {
    public:
        Model() = default;
        Model(const std::string& name, ResourceManager<Mesh>* meshes, ResourceManager<Texture>* textures);
        virtual ~Model();

        Model(const Model&) = delete;
        Model& operator=(const Model&) = delete;

        std::vector<Mesh*> meshList;                                  // file order
        std::vector<std::vector<ResourceEntry<Texture>*>> meshTextures; // per mesh
        std::string name;
        ResourceManager<Mesh>* meshes = nullptr;
        ResourceManager<Texture>* textures = nullptr;
        bool skinned = false;
    };
}
