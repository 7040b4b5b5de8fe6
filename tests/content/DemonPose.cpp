#include "DemonPose.h"

#include "Engine/Math/Matrix4.h"

namespace Content
{
    namespace
    {
        template <typename Key>
        const Key& KeyAt(const Key* keys, unsigned count, unsigned tick)
        {
            // Baked animations carry one key per tick; take the last key not after the tick.
            unsigned best = 0;
            for (unsigned k = 0; k < count; ++k)
                if (keys[k].mTime <= tick + 1e-3)
                    best = k;
            return keys[best];
        }
    }

    DemonPose::DemonPose(const aiScene& s) : scene(s)
    {
        influences.resize(scene.mNumMeshes);
        for (unsigned m = 0; m < scene.mNumMeshes; ++m)
        {
            const aiMesh& mesh = *scene.mMeshes[m];
            influences[m].resize(mesh.mNumVertices);
            for (unsigned b = 0; b < mesh.mNumBones; ++b)
            {
                const aiBone& bone = *mesh.mBones[b];
                auto found = boneIndex.find(bone.mName.C_Str());
                unsigned index;
                if (found == boneIndex.end())
                {
                    index = BoneCount();
                    boneIndex[bone.mName.C_Str()] = index;
                    boneNames.push_back(bone.mName.C_Str());
                    offsets.push_back(bone.mOffsetMatrix);
                }
                else
                {
                    index = found->second;
                }
                for (unsigned w = 0; w < bone.mNumWeights; ++w)
                    influences[m][bone.mWeights[w].mVertexId].push_back({index, bone.mWeights[w].mWeight});
            }
        }
        nodeMatrices.resize(BoneCount());
        parents.assign(BoneCount(), -1);
        WalkHierarchy(*scene.mRootNode, -1);

        channels.assign(BoneCount(), nullptr);
        if (scene.mNumAnimations > 0)
        {
            const aiAnimation& animation = *scene.mAnimations[0];
            for (unsigned c = 0; c < animation.mNumChannels; ++c)
            {
                auto found = boneIndex.find(animation.mChannels[c]->mNodeName.C_Str());
                if (found != boneIndex.end())
                    channels[found->second] = animation.mChannels[c];
            }
        }
    }

    void DemonPose::WalkHierarchy(const aiNode& node, int parent)
    {
        int childParent = -1;
        auto found = boneIndex.find(node.mName.C_Str());
        if (found == boneIndex.end())
        {
            nodeMatrix = nodeMatrix * node.mTransformation;
        }
        else
        {
            parents[found->second] = parent;
            nodeMatrices[found->second] = node.mTransformation;
            childParent = static_cast<int>(found->second);
        }
        for (unsigned i = 0; i < node.mNumChildren; ++i)
            WalkHierarchy(*node.mChildren[i], childParent);
    }

    std::vector<std::string> DemonPose::BonesWithoutChannel() const
    {
        std::vector<std::string> missing;
        for (unsigned b = 0; b < BoneCount(); ++b)
            if (!channels[b] || channels[b]->mNumPositionKeys == 0 || channels[b]->mNumRotationKeys == 0)
                missing.push_back(boneNames[b]);
        return missing;
    }

    aiMatrix4x4 DemonPose::LocalMatrix(unsigned bone, unsigned tick) const
    {
        const aiNodeAnim* channel = channels[bone];
        if (!channel || channel->mNumPositionKeys == 0 || channel->mNumRotationKeys == 0)
            return nodeMatrices[bone];
        const aiVector3D& position = KeyAt(channel->mPositionKeys, channel->mNumPositionKeys, tick).mValue;
        const aiQuaternion& rotation = KeyAt(channel->mRotationKeys, channel->mNumRotationKeys, tick).mValue;
        aiMatrix4x4 local(rotation.GetMatrix()); // the game ignores the samples' scale
        local.a4 = position.x;
        local.b4 = position.y;
        local.c4 = position.z;
        return local;
    }

    std::vector<aiMatrix4x4> DemonPose::BoneChains(unsigned tick) const
    {
        // In index order, reading parents from the array being filled, as the game does.
        std::vector<aiMatrix4x4> chains(BoneCount());
        for (unsigned b = 0; b < BoneCount(); ++b)
        {
            const aiMatrix4x4 parent = parents[b] >= 0 ? chains[parents[b]] : nodeMatrix;
            chains[b] = parent * LocalMatrix(b, tick);
        }
        return chains;
    }

    aiVector3D DemonPose::ToWorld(const aiVector3D& skinned, const aiVector3D& body) const
    {
        // The enemy's mesh entity: row vector times its local matrix, then the body's position.
        const Engine::Matrix4 local = Engine::ComposeLocalMatrix(Engine::Vector4{0.0f, 0.0f, -7.5f, 1.0f},
                                                                 Engine::Quaternion{-0.707f, 0.0f, 0.0f, 0.707f},
                                                                 Engine::Vector4{10.0f, 10.0f, 10.0f, 1.0f});
        const float p[4] = {skinned.x, skinned.y, skinned.z, 1.0f};
        float out[3] = {};
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 4; ++r)
                out[c] += p[r] * local.At(r, c);
        return aiVector3D(out[0], out[1], out[2]) + body;
    }

    std::vector<PosedVertex> DemonPose::Triangles(unsigned tick, const aiVector3D& body) const
    {
        const std::vector<aiMatrix4x4> chains = BoneChains(tick);
        aiMatrix4x4 root;
        root.a1 = root.b2 = root.c3 = 0.01f;
        std::vector<aiMatrix4x4> finals(BoneCount());
        for (unsigned b = 0; b < BoneCount(); ++b)
            finals[b] = root * chains[b] * offsets[b];

        std::vector<PosedVertex> out;
        for (unsigned m = 0; m < scene.mNumMeshes; ++m)
        {
            const aiMesh& mesh = *scene.mMeshes[m];
            for (unsigned f = 0; f < mesh.mNumFaces; ++f)
                for (unsigned k = 0; k < mesh.mFaces[f].mNumIndices && k < 3; ++k)
                {
                    const unsigned v = mesh.mFaces[f].mIndices[k];
                    aiVector3D skinned = mesh.mVertices[v];
                    if (!influences[m][v].empty())
                    {
                        skinned = aiVector3D();
                        for (const Influence& in : influences[m][v])
                            skinned += (finals[in.bone] * mesh.mVertices[v]) * in.weight;
                    }
                    PosedVertex pv;
                    pv.position = ToWorld(skinned, body);
                    if (mesh.HasTextureCoords(0))
                    {
                        pv.u = mesh.mTextureCoords[0][v].x;
                        pv.v = mesh.mTextureCoords[0][v].y;
                    }
                    out.push_back(pv);
                }
        }
        return out;
    }

    aiVector3D DemonPose::BoneOrigin(const std::string& bone, unsigned tick, const aiVector3D& body) const
    {
        const aiMatrix4x4& chain = BoneChains(tick).at(boneIndex.at(bone));
        return ToWorld(aiVector3D(chain.a4, chain.b4, chain.c4) * 0.01f, body);
    }
}
