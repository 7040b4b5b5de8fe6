#pragma once

// The scene: all triangles in one fixed-capacity store (host array plus a device
// buffer of the same size, so nodes never move), nodes as consecutive byte
// ranges of it appended in creation order, and instances pairing a node with a
// Matrix4. Tables only grow. Aggregates read the host copy when they build; the
// two-level trace reads the device copy.
//
// Limits are checked: a node past the capacity and an index out of range raise
// std::out_of_range before anything changes.

#include "Lumivex/Context/Context.h"
#include "Lumivex/Math/Matrix4.h"
#include "Lumivex/Scene/TriangleRecord.h"

#include <vector>

namespace LumivexCore
{
    class TexturePacker;

    class Scene
    {
    public:
        // Room for vertexCapacity / 3 triangles. Prints the record size (240).
        Scene(Context* context, int vertexCapacity);

        // Appends a node of byteSize bytes (a multiple of 80) and returns its
        // index. It starts at the first record boundary at or after the end of
        // the previous node.
        int AllocateNode(int byteSize, int type);
        // Appends an instance of node nodeIndex with the identity transform.
        int CreateInstance(int nodeIndex);
        void SetInstanceTransform(int instance, const float* matrix);
        // 0: lit as usual; above 0: drawn at its texture's colour times factor,
        // unlit, casting no shadow (Lumivex::Instance::SetEmission).
        void SetInstanceEmission(int instance, float factor);
        // Blocking write of node i's whole range to the device copy.
        void UploadNode(int node);
        void SetTextureManager(TexturePacker* packer) { mTextureManager = packer; }

        int GetNodeCount() const { return mNodeCount; }
        int GetNodeType(int node) const;
        // For node −1: the whole allocated store.
        TriangleRecord* GetNodeTriangles(int node);
        int GetNodeTriangleCount(int node) const;
        int GetNodeVertexCount(int node) const;
        int GetNodeFirstTriangle(int node) const;
        int GetNodeSize(int node) const;

        int GetInstanceCount() const { return mInstanceCount; }
        int GetInstanceNode(int instance) const;
        Matrix4 GetInstanceTransform(int instance) const;
        float GetInstanceEmission(int instance) const;

        cl::Buffer& GetTriangleBuffer() { return mTriangleBuffer; }
        TexturePacker* GetTextureManager() const { return mTextureManager; }
        Context* GetContext() const { return mContext; }

        int GetTriangleCapacity() const { return mTriangleCapacity; }
        int GetNodeCapacity() const { return mNodeCapacity; }
        int GetInstanceCapacity() const { return mInstanceCapacity; }
        int GetAllocatedBytes() const { return mAllocatedBytes; }

    private:
        void CheckNode(int node, const char* operation) const;
        void CheckInstance(int instance, const char* operation) const;

        Context* mContext;
        std::vector<TriangleRecord> mTriangles;
        TexturePacker* mTextureManager = nullptr;
        cl::Buffer mTriangleBuffer;
        int mTriangleCapacity;
        int mVertexCapacity;
        std::vector<int> mNodeTypes;
        std::vector<int> mNodeOffsets;
        std::vector<int> mNodeSizes;
        int mNodeCount = 0;
        int mNodeCapacity = 4096;
        int mAllocatedBytes = 0;
        std::vector<int> mInstanceNodes;
        int mInstanceCount = 0;
        int mInstanceCapacity = 16384;
        std::vector<Matrix4> mInstanceTransforms;
        std::vector<float> mInstanceEmissions;
    };
}
