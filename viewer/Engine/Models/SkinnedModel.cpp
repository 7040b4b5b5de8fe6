#include "Engine/Models/SkinnedModel.h"

#include <cmath>

namespace Engine
{
    namespace
    {
        // Non-negative remainder, so a time below 0 cannot index before the samples.
        long Wrap(long k, long n) { return ((k % n) + n) % n; }
    }

    SkinnedModel::SkinnedModel() { skinned = true; }

    SkinnedModel::SkinnedModel(const std::string& modelName, ResourceManager<Mesh>* meshManager,
                               ResourceManager<Texture>* textureManager)
        : Model(modelName, meshManager, textureManager)
    {
        skinned = true;
    }

    SkinnedModel::~SkinnedModel() = default;

    void SkinnedModel::ResizeBones(uint32_t count)
    {
        boneCount = count;
        nodeMatrices.clear();
        nodeMatrices.resize(count);
        parents.assign(count, 0);
        samples.resize(count);
        boneMatrices.assign(count, IdentityMatrix());
    }

    Matrix4 SkinnedModel::LocalMatrix(uint32_t bone, float t) const
    {
        const std::vector<BoneSample>& track = bone < samples.size() ? samples[bone] : std::vector<BoneSample>();
        long n = static_cast<long>(track.size());

        // A bone without samples keeps the pose stored in the file.
        if (n == 0)
            return bone < nodeMatrices.size() && nodeMatrices[bone] ? *nodeMatrices[bone] : IdentityMatrix();

        Vector4 position;
        Quaternion rotation;
        long e = Wrap(static_cast<long>(std::floor(t)), n);
        long g = Wrap(static_cast<long>(std::floor(t + 1.0f)), n);
        if (g <= e)
        {
            // Last sample reached, or a single sample (whose factor would be 0/0).
            position = track[e].position;
            rotation = track[e].rotation;
        }
        else
        {
            float f = (t - static_cast<float>(e)) / static_cast<float>(g - e);
            const BoneSample& a = track[e];
            const BoneSample& b = track[g];
            position = a.position + (b.position - a.position) * f;
            rotation = Slerp(a.rotation, b.rotation, f);
        }

        Matrix4 local = RotationMatrix(rotation);
        local.At(0, 3) = position.x;
        local.At(1, 3) = position.y;
        local.At(2, 3) = position.z;
        return local;
    }

    void SkinnedModel::Evaluate(float t)
    {
        rootMatrix = DiagonalMatrix(0.01f, 0.01f, 0.01f, 1.0f);
        if (t < 0.0f)
            t = 0.0f;
        if (t > duration - 1.0f)
            t = duration - 1.0f;

        // Globals are composed parents first, whatever the bone numbering, so
        // that a child never combines with a stale parent matrix.
        std::vector<Matrix4> global(boneCount);
        std::vector<char> state(boneCount, 0); // 0 pending, 1 in progress, 2 done
        std::vector<uint32_t> chain;
        for (uint32_t i = 0; i < boneCount; ++i)
        {
            // Walk up to the first finished (or root) ancestor, then fill downwards.
            chain.clear();
            for (uint32_t bone = i; state[bone] == 0;)
            {
                state[bone] = 1;
                chain.push_back(bone);
                int parent = bone < parents.size() ? parents[bone] : -1;
                if (parent < 0 || static_cast<uint32_t>(parent) >= boneCount || state[parent] == 1)
                    break; // root, invalid index, or a cycle: treat as a root
                bone = static_cast<uint32_t>(parent);
            }
            for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            {
                uint32_t bone = *it;
                int parent = bone < parents.size() ? parents[bone] : -1;
                bool hasParent = parent >= 0 && static_cast<uint32_t>(parent) < boneCount && state[parent] == 2;
                global[bone] = Multiply(hasParent ? global[parent] : nodeMatrix, LocalMatrix(bone, t));
                state[bone] = 2;
            }
        }

        boneMatrices.resize(boneCount);
        for (uint32_t i = 0; i < boneCount; ++i)
        {
            const Matrix4 offset = i < offsetMatrices.size() && offsetMatrices[i] ? *offsetMatrices[i] : IdentityMatrix();
            boneMatrices[i] = Multiply(Multiply(rootMatrix, global[i]), offset);
        }
    }
}
