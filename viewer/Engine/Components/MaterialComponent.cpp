/*
 * Holds a texture entry for an entity and swaps it by name, keeping the reference count balanced.
 */
#include "Engine/Components/MaterialComponent.h"

#include "Engine/Components/ResourceReference.h"
#include "Engine/Components/TextForm.h"

namespace Engine
{
    MaterialComponent::MaterialComponent(ResourceManager<Texture>* manager, ResourceEntry<Texture>* entry)
        : textures(manager), texture(manager ? ShareEntry(entry) : entry)
    {
    }

    MaterialComponent::~MaterialComponent() { ReleaseEntry(textures, texture); }

    std::string MaterialComponent::ToString() const { return "MaterialComponent\n" + EntryName(texture) + "\n"; }

    void MaterialComponent::FromString(const std::string& text)
    {
        texture = ReplaceEntryByName(textures, texture, LineAt(SplitLines(text), 1));
    }
}
