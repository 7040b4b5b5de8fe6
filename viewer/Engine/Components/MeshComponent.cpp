/*
 * Holds one counted mesh entry from construction to destruction.
 */
#include "Engine/Components/MeshComponent.h"

#include "Engine/Components/ResourceReference.h"
#include "Engine/Components/TextForm.h"

namespace Engine
{
    MeshComponent::MeshComponent(Mesh* resource, ResourceManager<Mesh>* manager)
        : meshes(manager), mesh(AcquireEntry(manager, resource))
    {
    }

    MeshComponent::~MeshComponent() { ReleaseEntry(meshes, mesh); }

    std::string MeshComponent::ToString() const { return "MeshComponent\n" + EntryName(mesh) + "\n"; }

    void MeshComponent::FromString(const std::string& text)
    {
        // The new entry is fetched before the old one is released, so rereading the same name
        // never drops the last reference.
        mesh = ReplaceEntryByName(meshes, mesh, LineAt(SplitLines(text), 1));
    }
}
