/*
 * Reserves a node's range in the scene at construction and later fills it from caller data,
 * telling the scene before and after the write.
 */
#include "Lumivex/Scene/Node.h"

#include "Lumivex/Scene/Scene.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace LumivexCore
{
    Node::Node(Scene* scene, int vertexCount, int type)
        : mScene(scene), mTriangleCount(vertexCount / 3), mVertexCount(vertexCount),
          mIndex(scene->AllocateNode(int64_t(vertexCount) * kVertexSlotBytes, type)), mType(type)
    {
    }

    void Node::SetData(const float* data, int count)
    {
        if (count < 0 || count > mVertexCount)
            throw std::out_of_range("Node::SetData: " + std::to_string(count) + " vertex slots given, the node holds " +
                                    std::to_string(mVertexCount));
        // Must precede the copy: kernels already queued may still be reading these records in
        // place.
        mScene->BeginHostWrite();
        if (count > 0) // no slots: data may be null, which memcpy must not see
            std::memcpy(mScene->GetNodeTriangles(mIndex), data, size_t(count) * kVertexSlotBytes);
        // Covers the node's whole range even when count is smaller.
        mScene->CommitNode(mIndex);
    }
}
