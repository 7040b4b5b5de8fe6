#pragma once

#include "Engine/Components/Component.h"
#include "Engine/Meshes/Mesh.h"
#include "Engine/Resources/ResourceManager.h"

namespace Engine
{
    // The mesh an entity draws (and collides with, for triangle-mesh shapes).
    class alignas(16) MeshComponent : public Component
    {
    public:
        // Takes a counted reference to the manager's entry for `mesh`; a null
        // or unregistered mesh gives a null entry.
        MeshComponent(Mesh* mesh, ResourceManager<Mesh>* meshes);
        ~MeshComponent() override;

        bool QueryFlag() const override { return false; }
        void Update(float) override {}
        // "MeshComponent", then the mesh's name.
        std::string ToString() const override;
        // Takes the mesh registered under the name on line 1 (null when absent).
        void FromString(const std::string& text) override;

        Mesh* GetMesh() const { return mesh ? mesh->resource.get() : nullptr; }

        ResourceManager<Mesh>* meshes;
        ResourceEntry<Mesh>* mesh;
    };
}
