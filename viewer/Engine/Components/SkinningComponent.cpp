/*
 * Advances an animation clock, poses the model at that time and deforms the mesh to match. The
 * mesh entry is counted like the other components' entries.
 */
#include "Engine/Components/SkinningComponent.h"

#include "Engine/Components/ResourceReference.h"
#include "Engine/Components/TextForm.h"
#include "Engine/Models/SkinnedModel.h"

namespace Engine
{
    SkinningComponent::SkinningComponent(SkinnedMesh* resource, ResourceManager<Mesh>* manager)
        : meshes(manager), mesh(AcquireEntry<Mesh>(manager, resource))
    {
    }

    SkinningComponent::~SkinningComponent() { ReleaseEntry(meshes, mesh); }

    SkinnedMesh* SkinningComponent::GetMesh() const
    {
        // The manager stores plain meshes, and FromString may have picked one that is not skinned;
        // the cast then gives null and Update does nothing.
        return mesh ? dynamic_cast<SkinnedMesh*>(mesh->resource.get()) : nullptr;
    }

    void SkinningComponent::Update(float dt)
    {
        SkinnedMesh* skinnedMesh = GetMesh();
        SkinnedModel* model = skinnedMesh ? dynamic_cast<SkinnedModel*>(skinnedMesh->model) : nullptr;
        if (!model)
            return;

        time += dt * model->ticksPerSecond * speed;
        if (currentClip < clips.size())
        {
            const AnimationClip& clip = clips[currentClip];
            // Overshoot is dropped: in a clip from 10 to 20, a time of 23 becomes 10 when looping
            // and 20 otherwise.
            if (time > clip.end)
                time = clip.loop ? clip.start : clip.end;
        }
        else if (time >= model->duration)
        {
            time = 0.0f;
        }

        // Skin takes the model, so the pose has to be evaluated first.
        model->Evaluate(time);
        skinnedMesh->Skin(*model);
    }

    std::string SkinningComponent::ToString() const { return "SkinningComponent\n" + EntryName(mesh) + "\n"; }

    void SkinningComponent::FromString(const std::string& text)
    {
        mesh = ReplaceEntryByName(meshes, mesh, LineAt(SplitLines(text), 1));
    }
}
