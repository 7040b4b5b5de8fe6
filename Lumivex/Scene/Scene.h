#pragma once

// The scene: all triangles in one fixed-capacity store (host array plus a device
// buffer of the same size, so nodes never move), nodes as consecutive byte
// ranges of it appended in creation order, and instances pairing a node with a
// Matrix4. Tables only grow. Aggregates read the host copy when they build; the
// two-level trace reads the device copy. On a processor device the device
// buffer is the host array itself (CL_MEM_USE_HOST_PTR): one copy, whose pages
// are taken only as nodes are written.
//
// Limits are checked: a node past the capacity and an index out of range raise
// std::out_of_range before anything changes.

#include "Lumivex/Context/Context.h"
#include "Lumivex/Context/ZeroedHostBlock.h"
#include "Lumivex/Math/Matrix4.h"
#include "Lumivex/Scene/NodeTable.h"
#include "Lumivex/Scene/TriangleRecord.h"

#include <cstdint>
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
        // the previous node. Offsets and sizes are 64-bit (NodeTable.h).
        int AllocateNode(int64_t byteSize, int type);
        // Appends an instance of node nodeIndex with the identity transform.
        int CreateInstance(int nodeIndex);
        void SetInstanceTransform(int instance, const float* matrix);
        // 0: lit as usual; above 0: drawn at its texture's colour times factor,
        // unlit, casting no shadow (Lumivex::Instance::SetEmission).
        void SetInstanceEmission(int instance, float factor);
        // Hands node i's whole range (and any other noted) to the device, blocking.
        void UploadNode(int node);
        // Call before writing into GetNodeTriangles' records: where the device
        // reads them in place and may have been given them since the last
        // write, it waits for the kernels queued before.
        void BeginHostWrite();
        // Call after writing node i's records on the host. The range is only
        // noted and handed over by the next GetTriangleBuffer (one write to a
        // device copy of its own, one map and unmap where the device reads the
        // records in place), so filling many nodes costs one round trip to
        // the device, not one per node.
        void CommitNode(int node);
        void SetTextureManager(TexturePacker* packer) { mTextureManager = packer; }

        int GetNodeCount() const { return mNodes.GetCount(); }
        int GetNodeType(int node) const;
        // For node −1: the whole allocated store.
        TriangleRecord* GetNodeTriangles(int node);
        int GetNodeTriangleCount(int node) const;
        int GetNodeVertexCount(int node) const;
        int GetNodeFirstTriangle(int node) const;
        int64_t GetNodeSize(int node) const;

        int GetInstanceCount() const { return mInstanceCount; }
        int GetInstanceNode(int instance) const;
        Matrix4 GetInstanceTransform(int instance) const;
        float GetInstanceEmission(int instance) const;

        // The device copy, current: host writes committed since the last call
        // are handed to the device first (a failure raises cl::Error here).
        // Every kernel and transfer that reads the store takes it from here.
        cl::Buffer& GetTriangleBuffer();
        TexturePacker* GetTextureManager() const { return mTextureManager; }
        Context* GetContext() const { return mContext; }

        int GetTriangleCapacity() const { return mTriangleCapacity; }
        int GetNodeCapacity() const { return mNodes.GetCapacity(); }
        int GetInstanceCapacity() const { return mInstanceCapacity; }
        int64_t GetAllocatedBytes() const { return mNodes.GetAllocatedBytes(); }

    private:
        void CheckNode(int node, const char* operation) const;
        void CheckInstance(int instance, const char* operation) const;
        void HandCommittedRangeToDevice();

        Context* mContext;
        // The host copy; on a processor device the triangle buffer uses it in place.
        ZeroedHostBlock mStore;
        TriangleRecord* mTriangles = nullptr;
        bool mBufferUsesStore = false;
        // Bytes [begin, end) were written on the host and not yet handed to
        // the device; in-place store only: whether the device may have been
        // given the store since the last host write.
        int64_t mCommittedBegin = 0;
        int64_t mCommittedEnd = 0;
        bool mDeviceMayRead = false;
        TexturePacker* mTextureManager = nullptr;
        cl::Buffer mTriangleBuffer;
        int mTriangleCapacity;
        int mVertexCapacity;
        NodeTable mNodes;
        std::vector<int> mInstanceNodes;
        int mInstanceCount = 0;
        int mInstanceCapacity = 16384;
        std::vector<Matrix4> mInstanceTransforms;
        std::vector<float> mInstanceEmissions;
    };
}
