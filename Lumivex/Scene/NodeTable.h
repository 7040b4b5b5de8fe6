#pragma once

// The scene's table of nodes: each node's type and byte range in the triangle
// store, appended in creation order and never moved. Offsets and sizes are
// 64-bit: a store of more than 8,947,848 records passes 2 GiB, and every
// triangle number and count derived from them is computed here, once.
//
// The table holds no records, so a test can lay out ranges past 2 GiB
// without allocating them.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace LumivexCore
{
    class NodeTable
    {
    public:
        // A table over a store of storeBytes bytes, with room for 4096 nodes.
        explicit NodeTable(int64_t storeBytes);

        // Appends a node of byteSize bytes at the first record boundary at or
        // after the end of the previous node and returns its index. Throws
        // std::out_of_range, changing nothing, for a negative size or one that
        // runs past the store.
        int Append(int64_t byteSize, int type);

        int GetCount() const { return mCount; }
        int GetCapacity() const { return int(mTypes.size()); }
        int64_t GetAllocatedBytes() const { return mAllocatedBytes; }

        // Node must be in 0 .. GetCount() - 1 (the scene checks).
        int GetType(int node) const { return mTypes[size_t(node)]; }
        int64_t GetOffset(int node) const { return mOffsets[size_t(node)]; }
        int64_t GetSize(int node) const { return mSizes[size_t(node)]; }

        // Node -1 stands for the whole allocated store.
        int64_t GetFirstTriangle(int node) const;
        int64_t GetTriangleCount(int node) const;
        int64_t GetVertexCount(int node) const;

    private:
        int64_t SizeOf(int node) const { return node == -1 ? mAllocatedBytes : mSizes[size_t(node)]; }

        int64_t mStoreBytes;
        std::vector<int> mTypes;
        std::vector<int64_t> mOffsets; // first byte of each node in the store
        std::vector<int64_t> mSizes;   // bytes of each node
        int mCount = 0;
        int64_t mAllocatedBytes = 0;   // end of the last node: the next one starts at the record boundary after it
    };
}
