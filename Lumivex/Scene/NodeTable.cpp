#include "Lumivex/Scene/NodeTable.h"

#include "Lumivex/Scene/TriangleRecord.h"

#include <stdexcept>
#include <string>

namespace LumivexCore
{
    NodeTable::NodeTable(int64_t storeBytes)
        : mStoreBytes(storeBytes), mTypes(4096), mOffsets(4096), mSizes(4096)
    {
    }

    int NodeTable::Append(int64_t byteSize, int type)
    {
        // A node whose size is not a whole number of records leaves the rest of
        // its last record empty: every node starts on a record boundary, where
        // its triangle numbers and the trace kernels expect its records.
        const int64_t offset = (mAllocatedBytes + kTriangleRecordBytes - 1) / kTriangleRecordBytes * kTriangleRecordBytes;
        if (byteSize < 0 || byteSize > mStoreBytes - offset)
            throw std::out_of_range("Scene::AllocateNode: a node of " + std::to_string(byteSize / kVertexSlotBytes) +
                                    " vertex slots does not fit; the scene holds " +
                                    std::to_string(mStoreBytes / kTriangleRecordBytes * 3) + " vertex slots and " +
                                    std::to_string(mAllocatedBytes / kVertexSlotBytes) + " are allocated");
        if (mCount >= GetCapacity())
        {
            const size_t grown = 2 * mTypes.size();
            mTypes.resize(grown);
            mOffsets.resize(grown);
            mSizes.resize(grown);
        }
        const int index = mCount;
        mTypes[size_t(index)] = type;
        mOffsets[size_t(index)] = offset;
        mSizes[size_t(index)] = byteSize;
        mAllocatedBytes = offset + byteSize;
        ++mCount;
        return index;
    }

    int64_t NodeTable::GetFirstTriangle(int node) const
    {
        return node == -1 ? 0 : mOffsets[size_t(node)] / kTriangleRecordBytes;
    }

    int64_t NodeTable::GetTriangleCount(int node) const { return SizeOf(node) / kTriangleRecordBytes; }

    int64_t NodeTable::GetVertexCount(int node) const { return SizeOf(node) / kVertexSlotBytes; }
}
