#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Animation/AnimationClip.h"
#include "Engine/Components/Component.h"
#include "Engine/Meshes/SkinnedMesh.h"
#include "Engine/Resources/ResourceManager.h"

namespace Engine
{
    // Plays a skinned mesh's animation: advances the time in ticks, keeps it
    // inside the current clip, evaluates the model and re-skins the mesh.
    class alignas(16) SkinningComponent : public Component
    {
    public:
        // Counts the manager's entry for `mesh` like MeshComponent does.
        SkinningComponent(SkinnedMesh* mesh, ResourceManager<Mesh>* meshes);
        ~SkinningComponent() override;

        bool QueryFlag() const override { return false; }
        // time += dt * ticksPerSecond * speed; a looping clip wraps past its
        // end to its start, another holds its end; without a current clip
        // the time wraps to 0 at the animation's duration.
        void Update(float dt) override;
        // "SkinningComponent", then the mesh's name.
        std::string ToString() const override;
        // Takes the mesh registered under the name on line 1 (null when absent).
        void FromString(const std::string& text) override;

        SkinnedMesh* GetMesh() const;

        ResourceManager<Mesh>* meshes;
        ResourceEntry<Mesh>* mesh;
        std::vector<AnimationClip> clips;
        uint32_t currentClip = 0;
        float time = 0.0f;  // ticks
        float speed = 1.0f;
    };
}
