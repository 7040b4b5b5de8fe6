#include "Lumivex/Scene/Scene.h"

#include "Lumivex/Console/Console.h"
#include "Lumivex/Context/DeviceAllocation.h"

#include <algorithm>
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
        : mContext(context), mTriangleCapacity(vertexCapacity / 3), mVertexCapacity(vertexCapacity),
          mNodes(int64_t(StoreBytes(mTriangleCapacity)))
    {
        const size_t bytes = StoreBytes(mTriangleCapacity);
        mStore = ZeroedHostBlock(bytes);
        mTriangles = static_cast<TriangleRecord*>(mStore.Get());
        ConsolePrintf("%d\n", kTriangleRecordBytes);
        mBufferUsesStore = bytes > 0 && DeviceUsesHostMemory(*mContext);
        if (mBufferUsesStore)
            mTriangleBuffer = cl::Buffer(mContext->GetContext(), CL_MEM_READ_ONLY | CL_MEM_USE_HOST_PTR, bytes,
                                         mStore.Get());
        else if (bytes > 0)
            // Starts as the zeroed host copy, so that records no SetData has
            // written read the same on both sides
            mTriangleBuffer = cl::Buffer(mContext->GetContext(), CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, bytes,
                                         mStore.Get());
        else
            mTriangleBuffer = cl::Buffer(mContext->GetContext(), CL_MEM_READ_ONLY, bytes);
        mInstanceNodes.resize(mInstanceCapacity);
        mInstanceTransforms.resize(mInstanceCapacity);
        mInstanceEmissions.resize(mInstanceCapacity, 0.0f);
    }

    int Scene::AllocateNode(int64_t byteSize, int type)
    {
        const int index = mNodes.Append(byteSize, type);
        ConsolePrintf("Allocation of size %lld\n", static_cast<long long>(byteSize));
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
        // Copies sizeof(Matrix4) bytes, so matrix must point to a full matrix. Only the host table
        // changes; nothing is sent to the device here.
        std::memcpy(mInstanceTransforms[instance].m, matrix, sizeof(Matrix4));
    }

    void Scene::UploadNode(int node)
    {
        CommitNode(node);
        HandCommittedRangeToDevice();
        if (mBufferUsesStore)
            mContext->GetQueue().finish(); // blocking, as the write it stands for
    }

    void Scene::CommitNode(int node)
    {
        CheckNode(node, "Scene::CommitNode");
        const int64_t begin = mNodes.GetOffset(node);
        const int64_t end = begin + mNodes.GetSize(node);
        if (begin == end)
            return; // OpenCL refuses empty writes; there is nothing to hand over
        if (mCommittedBegin == mCommittedEnd)
        {
            mCommittedBegin = begin;
            mCommittedEnd = end;
            return;
        }
        // One range over all of them: every byte the device holds comes from
        // the host copy, so handing over bytes between the nodes changes nothing.
        mCommittedBegin = std::min(mCommittedBegin, begin);
        mCommittedEnd = std::max(mCommittedEnd, end);
    }

    void Scene::HandCommittedRangeToDevice()
    {
        if (mCommittedBegin == mCommittedEnd)
            return;
        const size_t offset = size_t(mCommittedBegin);
        const size_t size = size_t(mCommittedEnd - mCommittedBegin);
        const char* source = reinterpret_cast<const char*>(mTriangles) + offset;
        cl::CommandQueue& queue = mContext->GetQueue();
        if (!mBufferUsesStore)
        {
            // The device's own copy: one blocking write for every node filled
            // since the last read, not one per node
            queue.enqueueWriteBuffer(mTriangleBuffer, CL_TRUE, offset, size, source);
            mCommittedBegin = mCommittedEnd = 0;
            return;
        }
        // The buffer uses the host copy: mapping the range for writing (its
        // old contents not wanted) and unmapping it hands the device the bytes
        // written. OpenCL maps such a buffer at the host copy itself, so there
        // is nothing to move; were it elsewhere, the bytes go there. The queue
        // is in order: kernels queued after the unmap see them.
        void* mapped = queue.enqueueMapBuffer(mTriangleBuffer, CL_TRUE, CL_MAP_WRITE_INVALIDATE_REGION, offset, size);
        if (mapped != source)
            std::memcpy(mapped, source, size);
        queue.enqueueUnmapMemObject(mTriangleBuffer, mapped);
        mCommittedBegin = mCommittedEnd = 0;
    }

    cl::Buffer& Scene::GetTriangleBuffer()
    {
        HandCommittedRangeToDevice();
        mDeviceMayRead = mBufferUsesStore;
        return mTriangleBuffer;
    }

    void Scene::BeginHostWrite()
    {
        // Kernels queued earlier may still read the records in place.
        if (mBufferUsesStore && mDeviceMayRead)
        {
            mContext->GetQueue().finish();
            mDeviceMayRead = false;
        }
    }

    int Scene::GetNodeType(int node) const
    {
        CheckNode(node, "Scene::GetNodeType");
        return mNodes.GetType(node);
    }

    TriangleRecord* Scene::GetNodeTriangles(int node)
    {
        if (node == -1)
            return mTriangles;
        CheckNode(node, "Scene::GetNodeTriangles");
        return mTriangles + mNodes.GetFirstTriangle(node);
    }

    int64_t Scene::GetNodeSize(int node) const
    {
        if (node != -1)
            CheckNode(node, "Scene::GetNodeSize");
        return node == -1 ? mNodes.GetAllocatedBytes() : mNodes.GetSize(node);
    }

    // The counts fit int: the store holds at most INT32_MAX vertex slots.
    int Scene::GetNodeTriangleCount(int node) const
    {
        if (node != -1)
            CheckNode(node, "Scene::GetNodeTriangleCount");
        return int(mNodes.GetTriangleCount(node));
    }

    int Scene::GetNodeVertexCount(int node) const
    {
        if (node != -1)
            CheckNode(node, "Scene::GetNodeVertexCount");
        return int(mNodes.GetVertexCount(node));
    }

    int Scene::GetNodeFirstTriangle(int node) const
    {
        CheckNode(node, "Scene::GetNodeFirstTriangle");
        return int(mNodes.GetFirstTriangle(node));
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
        const int count = mNodes.GetCount();
        if (node < 0 || node >= count)
            throw std::out_of_range(std::string(operation) + ": node index " + std::to_string(node) +
                                    " is outside 0 .. " + std::to_string(count - 1) + " (node count " +
                                    std::to_string(count) + ")");
    }

    void Scene::CheckInstance(int instance, const char* operation) const
    {
        if (instance < 0 || instance >= mInstanceCount)
            throw std::out_of_range(std::string(operation) + ": instance index " + std::to_string(instance) +
                                    " is outside 0 .. " + std::to_string(mInstanceCount - 1) + " (instance count " +
                                    std::to_string(mInstanceCount) + ")");
    }
}
