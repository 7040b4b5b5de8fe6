#pragma once
// Poses a skinned model the way the game does, from the file read by Assimp: bones indexed
// in order of first appearance in the meshes, the product of all non-bone node
// transformations in front of the bone chains, one key per integer tick, the 0.01 root
// scale, and finally the enemy's child entity transform (scale 10, a quarter turn about x,
// position (0, 0, -7.5)) placed on the character body. Used to check that the demon stands,
// faces and moves as the game will draw it.
#include <map>
#include <string>
#include <vector>
#include <assimp/scene.h>

namespace Content
{
    struct PosedVertex
    {
        aiVector3D position; // world
        float u = 0.0f, v = 0.0f;
    };

    class DemonPose
    {
    public:
        explicit DemonPose(const aiScene& scene);

        unsigned BoneCount() const { return static_cast<unsigned>(boneNames.size()); }
        const std::vector<std::string>& BoneNames() const { return boneNames; }
        const std::vector<int>& Parents() const { return parents; }
        // Bones without an animation channel in the first animation.
        std::vector<std::string> BonesWithoutChannel() const;

        // Every mesh's triangles at `tick`, three vertices per triangle, for a body at `body`.
        std::vector<PosedVertex> Triangles(unsigned tick, const aiVector3D& body) const;
        // World position of a bone's origin at `tick`.
        aiVector3D BoneOrigin(const std::string& bone, unsigned tick, const aiVector3D& body) const;

    private:
        struct Influence
        {
            unsigned bone;
            float weight;
        };

        void WalkHierarchy(const aiNode& node, int parent);
        aiMatrix4x4 LocalMatrix(unsigned bone, unsigned tick) const;
        std::vector<aiMatrix4x4> BoneChains(unsigned tick) const;
        aiVector3D ToWorld(const aiVector3D& skinned, const aiVector3D& body) const;

        const aiScene& scene;
        std::vector<std::string> boneNames;
        std::map<std::string, unsigned> boneIndex;
        std::vector<aiMatrix4x4> offsets, nodeMatrices;
        std::vector<int> parents;
        std::vector<const aiNodeAnim*> channels;
        aiMatrix4x4 nodeMatrix;
        std::vector<std::vector<std::vector<Influence>>> influences; // per mesh, per vertex
    };
}
