#pragma once

// A node: a consecutive range of vertex slots in a scene, reserved at
// construction. SetData fills it and commits the whole range to the device
// copy (Scene::CommitNode: at once, or before the device next reads it).

namespace LumivexCore
{
    class Scene;

    class Node
    {
    public:
        // Reserves vertexCount slots (vertexCount × 80 bytes) of the scene.
        Node(Scene* scene, int vertexCount, int type);

        // Copies count × 80 bytes into the node's range, then commits the whole
        // range: the next trace, build or device read sees it. Throws std::out_of_range when count exceeds the node's size.
        void SetData(const float* data, int count);

        int GetIndex() const { return mIndex; }
        const Scene* GetScene() const { return mScene; }
        int GetVertexCount() const { return mVertexCount; }

    private:
        Scene* mScene;
        int mTriangleCount;
        int mVertexCount;
        int mIndex;
        int mType;
    };
}
