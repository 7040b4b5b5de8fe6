/*
 * Stores a model's managers and, on destruction, gives back its texture and mesh references, or
 * deletes the objects itself where it has no manager.
 */
#include "Engine/Models/Model.h"

namespace Engine
{
    Model::Model(const std::string& modelName, ResourceManager<Mesh>* meshManager,
                 ResourceManager<Texture>* textureManager)
        : name(modelName), meshes(meshManager), textures(textureManager)
    {
    }

    Model::~Model()
    {
        // Without a manager nobody else owns the entry, so it goes with us.
        for (auto& entries : meshTextures)
            for (ResourceEntry<Texture>* entry : entries)
            {
                // A null slot holds no reference to give back.
                if (!entry)
                    continue;
                if (textures)
                    textures->Release(entry->resource.get());
                else
                    delete entry;
            }
        // A mesh listed twice is released twice, one reference per listing.
        for (Mesh* mesh : meshList)
        {
            if (meshes)
                meshes->Release(mesh);
            else
                delete mesh;
        }
    }
}
