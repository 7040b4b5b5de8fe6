#pragma once

#include "Engine/Components/Component.h"
#include "Engine/Resources/ResourceManager.h"
#include "Engine/Resources/Texture.h"

namespace Engine
{
    // The texture of an entity's mesh. Its entry id is the tracer texture id.
    class alignas(16) MaterialComponent : public Component
    {
    public:
        // Keeps `texture` (usually taken from the model's meshTextures) with a
        // reference of its own, given back by the destructor. Many entities
        // share one model's entries, so an uncounted reference would let the
        // entry die under the last of them.
        MaterialComponent(ResourceManager<Texture>* textures, ResourceEntry<Texture>* texture);
        ~MaterialComponent() override;

        bool QueryFlag() const override { return false; }
        void Update(float) override {}
        // "MaterialComponent", then the texture's name.
        std::string ToString() const override;
        // Takes the texture registered under the name on line 1 (null when absent).
        void FromString(const std::string& text) override;

        ResourceManager<Texture>* textures;
        ResourceEntry<Texture>* texture;
    };
}
