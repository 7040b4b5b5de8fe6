#pragma once

// A model with a bone hierarchy and one baked animation. Evaluate turns the
// bone samples at a time into final bone matrices, which SkinnedMesh::Skin
// applies to the meshes.
//
// Bone, offset and node matrices follow the model file's convention: the
// translation is in elements [0..2][3] and a point is transformed as the
// column M (p, 1) (see Matrix4.h).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Animation/BoneSample.h"
#include "Engine/Math/Matrix4.h"
#include "Engine/Models/Model.h"

namespace Engine
{
    class alignas(16) SkinnedModel : public Model
    {
    public:
        SkinnedModel();
        SkinnedModel(const std::string& name, ResourceManager<Mesh>* meshes, ResourceManager<Texture>* textures);
        ~SkinnedModel() override;

        // Sizes the per-bone arrays to `boneCount`: node matrices null, parents
        // 0, samples empty, bone matrices identity. Offset matrices are left
        // as the loader appended them.
        void ResizeBones(uint32_t count);

        // Fills `boneMatrices` for time `t` in ticks (clamped to the animation).
        void Evaluate(float t);

        Matrix4 rootMatrix = DiagonalMatrix(0.01f, 0.01f, 0.01f, 1.0f);
        Matrix4 nodeMatrix = IdentityMatrix(); // product of the non-bone nodes' transformations
        std::map<std::string, uint32_t> boneIndex;
        uint32_t boneCount = 0;
        std::vector<std::unique_ptr<Matrix4>> offsetMatrices; // per bone
        std::vector<std::unique_ptr<Matrix4>> nodeMatrices;   // per bone, may be null
        std::vector<int> parents;                             // per bone, -1 for none
        std::vector<std::vector<BoneSample>> samples;         // per bone
        float duration = 0.0f;                                // ticks
        float ticksPerSecond = 0.0f;
        std::vector<Matrix4> boneMatrices;                    // per bone, 16-byte aligned

    private:
        Matrix4 LocalMatrix(uint32_t bone, float t) const;
    };
}
