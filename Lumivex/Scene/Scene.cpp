#include "Lumivex/Scene/Scene.h"

#include "Lumivex/Console/Console.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace LumivexCore
{
    namespace
    {
        // A capacity below one triangle gives a zero-size buffer, which OpenCL refuses.
        size_t StoreBytes(int triangleCapacity)
        {
            return triangleCapacity > 0 ? size_t(triangleCapacity) * kTriangleRecordBytes : 0;
        }
    }

    Scene::Scene(Context* context, int vertexCapacity)
        : mContext(context), mTriangleCapacity(vertexCapacity / 3), mVertexCapacity(vertexCapacity)
    {
        mTriangles.resize(mTriangleCapacity > 0 ? size_t(mTriangleCapacity) : 0);
        ConsolePrintf("%d\n", kTriangleRecordBytes);
        mTriangleBuffer = cl::Buffer(mContext->GetContext(), CL_MEM_READ_ONLY, StoreBytes(mTriangleCapacity));
        mNodeTypes.resize(mNodeCapacity);
        mNodeOffsets.resize(mNodeCapacity);
        mNodeSizes.resize(mNodeCapacity);
        mInstanceNodes.resize(mInstanceCapacity);
        mInstanceTransforms.resize(mInstanceCapacity);
        mInstanceEmissions.resize(mInstanceCapacity, 0.0f);
    }

    int Scene::AllocateNode(int byteSize, int type)
    {
        // A node whose size is not a whole number of records leaves the rest of
        // its last record empty: every node starts on a record boundary, where
        // its triangle numbers and the trace kernels expect its records.
        const int64_t storeBytes = int64_t(mTriangleCapacity) * kTriangleRecordBytes;
        const int64_t offset = (int64_t(mAllocatedBytes) + kTriangleRecordBytes - 1) / kTriangleRecordBytes *
                               kTriangleRecordBytes;
        if (byteSize < 0 || offset + byteSize > storeBytes)
            throw std::out_of_range("Scene::AllocateNode: a node of " + std::to_string(byteSize / kVertexSlotBytes) +
                                    " vertex slots does not fit; the scene holds " +
                                    std::to_string(mTriangleCapacity * 3) + " vertex slots and " +
                                    std::to_string(mAllocatedBytes / kVertexSlotBytes) + " are allocated");
        if (mNodeCount >= mNodeCapacity)
        {
            mNodeCapacity *= 2;
            mNodeTypes.resize(mNodeCapacity);
            mNodeOffsets.resize(mNodeCapacity);
            mNodeSizes.resize(mNodeCapacity);
        }
        const int index = mNodeCount;
        mNodeTypes[index] = type;
        mNodeOffsets[index] = int(offset);
        mNodeSizes[index] = byteSize;
        mAllocatedBytes = int(offset) + byteSize;
        ConsolePrintf("Allocation of size %d\n", byteSize);
        ++mNodeCount;
        return index;
    }

    int Scene::CreateInstance(int nodeIndex)
    {
        CheckNode(nodeIndex, "Scene::CreateInstance");
        if (mInstanceCount >= mInstanceCapacity)
        {
            mInstanceCapacity *= 2;
            mInstanceNodes.resize(mInstanceCapacity);
            mInstanceTransforms.resize(mInstanceCapacity);
            mInstanceEmissions.resize(mInstanceCapacity, 0.0f);
        }
        const int index = mInstanceCount;
        mInstanceNodes[index] = nodeIndex;
        mInstanceTransforms[index] = Matrix4::Identity();
        mInstanceEmissions[index] = 0.0f;
        ConsolePrintf("Created instance of node %d\n", nodeIndex);
        ++mInstanceCount;
        return index;
    }

    void Scene::SetInstanceTransform(int instance, const float* matrix)
    {
        CheckInstance(instance, "Scene::SetInstanceTransform");
        std::memcpy(mInstanceTransforms[instance].m, matrix, sizeof(Matrix4));
    }

    void Scene::UploadNode(int node)
    {
        CheckNode(node, "Scene::UploadNode");
        const size_t offset = size_t(mNodeOffsets[node]);
        const size_t size = size_t(mNodeSizes[node]);
        if (size == 0)
            return; // OpenCL refuses empty writes; there is nothing to copy
        mContext->GetQueue().enqueueWriteBuffer(mTriangleBuffer, CL_TRUE, offset, size,
                                                reinterpret_cast<const char*>(mTriangles.data()) + offset);
    }

    int Scene::GetNodeType(int node) const
    {
        CheckNode(node, "Scene::GetNodeType");
        return mNodeTypes[node];
    }

    TriangleRecord* Scene::GetNodeTriangles(int node)
    {
        if (node == -1)
            return mTriangles.data();
        CheckNode(node, "Scene::GetNodeTriangles");
        return mTriangles.data() + mNodeOffsets[node] / kTriangleRecordBytes;
    }

    int Scene::GetNodeSize(int node) const
    {
        if (node == -1)
            return mAllocatedBytes;
        CheckNode(node, "Scene::GetNodeSize");
        return mNodeSizes[node];
    }

    int Scene::GetNodeTriangleCount(int node) const { return GetNodeSize(node) / kTriangleRecordBytes; }
    int Scene::GetNodeVertexCount(int node) const { return GetNodeSize(node) / kVertexSlotBytes; }

    int Scene::GetNodeFirstTriangle(int node) const
    {
        CheckNode(node, "Scene::GetNodeFirstTriangle");
        return mNodeOffsets[node] / kTriangleRecordBytes;
    }

    int Scene::GetInstanceNode(int instance) const
    {
        CheckInstance(instance, "Scene::GetInstanceNode");
        return mInstanceNodes[instance];
    }

    void Scene::SetInstanceEmission(int instance, float factor)
    {
        CheckInstance(instance, "Scene::SetInstanceEmission");
        mInstanceEmissions[instance] = factor;
    }

    float Scene::GetInstanceEmission(int instance) const
    {
        CheckInstance(instance, "Scene::GetInstanceEmission");
        return mInstanceEmissions[instance];
    }

    Matrix4 Scene::GetInstanceTransform(int instance) const
    {
        CheckInstance(instance, "Scene::GetInstanceTransform");
        return mInstanceTransforms[instance];
    }

    void Scene::CheckNode(int node, const char* operation) const
    {
        if (node < 0 || node >= mNodeCount)
            throw std::out_of_range(std::string(operation) + ": node index " + std::to_string(node) +
                                    " is outside 0 .. " + std::to_string(mNodeCount - 1) + " (node count " +
                                    std::to_string(mNodeCount) + ")");
    }

    void Scene::CheckInstance(int instance, const char* operation) const
    {
        if (instance < 0 || instance >= mInstanceCount)
            throw std::out_of_range(std::string(operation) + ": instance index " + std::to_string(instance) +
                                    " is outside 0 .. " + std::to_string(mInstanceCount - 1) + " (instance count " +
                                    std::to_string(mInstanceCount) + ")");
    }
}
