#include "Lumivex/Scene/Node.h"

#include "Lumivex/Scene/Scene.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace LumivexCore
{
    namespace
    {
        // vertexCount × 80 as the scene's byte size; a size beyond int32 can never
        // fit the scene and is refused there, so saturate instead of wrapping.
        int NodeBytes(int vertexCount)
        {
            const int64_t bytes = int64_t(vertexCount) * kVertexSlotBytes;
            return bytes > INT32_MAX ? INT32_MAX : bytes < INT32_MIN ? INT32_MIN : int(bytes);
        }
    }

    Node::Node(Scene* scene, int vertexCount, int type)
        : mScene(scene), mTriangleCount(vertexCount / 3), mVertexCount(vertexCount),
          mIndex(scene->AllocateNode(NodeBytes(vertexCount), type)), mType(type)
    {
    }

    void Node::SetData(const float* data, int count)
    {
        if (count < 0 || count > mVertexCount)
            throw std::out_of_range("Node::SetData: " + std::to_string(count) + " vertex slots given, the node holds " +
                                    std::to_string(mVertexCount));
        if (count > 0) // no slots: data may be null, which memcpy must not see
            std::memcpy(mScene->GetNodeTriangles(mIndex), data, size_t(count) * kVertexSlotBytes);
        mScene->UploadNode(mIndex);
    }
}
