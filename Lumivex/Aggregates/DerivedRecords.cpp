/*
 * Lays out, creates and fills the triangle buffer of the BVH kinds, with the records derived from
 * their trees placed behind the per-triangle ones. There are two ways through it. CreateForTree
 * does everything for a single tree in one call. For several trees, Reserve creates the buffer
 * with its header, and each tree's records then go in through Write or a MappedRegion. Both ways
 * end by storing mLayout, from which Write and MappedRegion take their offsets, so neither may be
 * used before it is set.
 */
#include "Lumivex/Aggregates/DerivedRecords.h"

#include "Lumivex/Aggregates/ShareOut.h"
#include "Lumivex/Context/BufferMapping.h"
#include "Lumivex/Context/Context.h"
#include "Lumivex/Context/DeviceAllocation.h"
#include "Lumivex/Graph/Trees/BVH.h"

#include <cstring>
#include <optional>
#include <string>

namespace LumivexCore
{
    namespace
    {
        size_t TriangleTestBytes(int64_t triangleCount)
        {
            return size_t(triangleCount) * (sizeof(TriangleTransform) + sizeof(TriangleCorners));
        }
    }

    // Only the header's start needs rounding up: 100 bytes of triangle records put it at (100 +
    // 63) / 64 * 64 = 128, while 128 bytes leave it at 128. The header is 64 bytes long, so the
    // entry tests then start at 192, again on a boundary.
    DerivedRecordsLayout LayOutDerivedRecords(int64_t triangleCount, size_t entryTests, size_t wideNodes)
    {
        DerivedRecordsLayout layout;
        layout.header = (TriangleTestBytes(triangleCount) + 63) / 64 * 64;
        layout.entryTests = layout.header + sizeof(DerivedRecordsHeader);
        layout.wideNodes = layout.entryTests + entryTests * sizeof(TriangleEntryTest);
        layout.end = layout.wideNodes + wideNodes * sizeof(WideBVHNode);
        return layout;
    }

    // The tree's index count runs from the start of its index array, not from firstIndex: with a
    // count of 10 and firstIndex 4, the six entries 4 to 9 get tests. Both vectors begin at the
    // tree's own first record, so Write needs the same firstIndex and rootSlot to place them.
    DerivedRecords::TreeRecords DerivedRecords::OfTriangleTree(const BVH& tree, int32_t rootSlot, uint32_t firstIndex,
                                                               const TriangleTestRecords& triangles,
                                                               int64_t firstTriangle)
    {
        TreeRecords records;
        records.entryTests =
            GatherTriangleEntryTests(triangles.transforms.data(), triangles.corners.data(), firstTriangle,
                                     tree.GetIndices() + firstIndex, tree.GetIndexCount() - firstIndex);
        records.wideNodes = BuildWideBVH(tree.GetNodes(), rootSlot, tree.GetBounds());
        return records;
    }

    DerivedRecords::TreeRecords DerivedRecords::OfInstanceTree(const BVH& tree)
    {
        TreeRecords records;
        records.wideNodes = BuildWideBVH(tree.GetNodes(), 0, tree.GetBounds());
        return records;
    }

    // Turns byte offsets into float4 indices, 16 bytes each, so entry tests at byte 192 give index
    // 12. The narrowing to 32 bits loses nothing only once CreateBuffer has checked the layout's
    // end, which is why both callers create the buffer first.
    DerivedRecordsHeader DerivedRecords::HeaderOf(const DerivedRecordsLayout& layout)
    {
        DerivedRecordsHeader header = {};
        header.mEntryTestsStart = int32_t(layout.entryTests / sizeof(float4));
        header.mWideNodesStart = int32_t(layout.wideNodes / sizeof(float4));
        return header;
    }

    cl::Buffer DerivedRecords::CreateBuffer(Context& context, const DerivedRecordsLayout& layout,
                                            int64_t triangleCount, size_t entryTests, size_t wideNodes)
    {
        const std::string what = "The triangle records of " + std::to_string(triangleCount) + " triangles with " +
                                 std::to_string(entryTests) + " entry tests and " + std::to_string(wideNodes) +
                                 " wide nodes";
        // The kernels find the records by 32-bit float4 indices.
        RequireDeviceAllocation(layout.end, uint64_t(INT32_MAX) * sizeof(float4),
                                what + ", addressed by the kernels' 32-bit float4 indices,");
        return CreateReadOnlyBuffer(context, layout.end, what);
    }

    void DerivedRecords::Reserve(Context& context, std::unique_ptr<cl::Buffer>& triangleBuffer,
                                 const TriangleRecord* triangles, int64_t triangleCount, size_t entryTests,
                                 size_t wideNodes)
    {
        // Works on local values until the device has finished. If a step throws, the caller's old
        // buffer and mLayout are left as they were.
        const DerivedRecordsLayout layout = LayOutDerivedRecords(triangleCount, entryTests, wideNodes);
        auto buffer = std::make_unique<cl::Buffer>(CreateBuffer(context, layout, triangleCount, entryTests, wideNodes));
        // Only up to the derived records: theirs are written by the trees.
        BufferMapping mapped(context.GetQueue(), *buffer, CL_MAP_WRITE_INVALIDATE_REGION,
                             layout.header + sizeof(DerivedRecordsHeader));
        char* bytes = static_cast<char*>(mapped.Get());
        const size_t count = size_t(triangleCount);
        auto* transforms = reinterpret_cast<TriangleTransform*>(bytes);
        ComputeTriangleTestRecords(triangles, count, transforms, reinterpret_cast<TriangleCorners*>(transforms + count));
        const size_t recordsEnd = TriangleTestBytes(triangleCount);
        // The mapping discards old contents, so the gap of up to 63 bytes before the header would
        // otherwise be undefined.
        std::memset(bytes + recordsEnd, 0, layout.header - recordsEnd);
        const DerivedRecordsHeader header = HeaderOf(layout);
        std::memcpy(bytes + layout.header, &header, sizeof(header));
        mapped.Unmap();
        context.GetQueue().finish();
        triangleBuffer = std::move(buffer);
        mLayout = layout;
    }

    void DerivedRecords::CreateForTree(Context& context, std::unique_ptr<cl::Buffer>& triangleBuffer,
                                       const TriangleRecord* triangles, int64_t triangleCount, const BVH& tree)
    {
        // The buffer is created once the wide nodes are counted, and they
        // are written straight into it. It is mapped from the header on: the
        // per-triangle records' room stays untouched (the walk of a single
        // tree reads the entry tests alone), and on a processor device its
        // pages are never backed.
        const size_t entries = tree.GetIndexCount();
        // These are filled in by the callback below, because the layout depends on the number of
        // wide nodes, known only during the build. The mapping is declared after the buffer, so
        // when an exception unwinds it is destroyed first.
        DerivedRecordsLayout layout = {};
        std::unique_ptr<cl::Buffer> buffer;
        std::optional<BufferMapping> mapped;
        char* bytes = nullptr;
        // BuildWideBVH calls back with its node count and writes the nodes to the address it gets
        // in return. By the time it returns, the layout, buffer, mapping and bytes are set for the
        // steps that follow.
        BuildWideBVH(tree.GetNodes(), tree.GetNodeCount(), 0, tree.GetBounds(), [&](size_t wideNodes) {
            layout = LayOutDerivedRecords(triangleCount, entries, wideNodes);
            buffer = std::make_unique<cl::Buffer>(CreateBuffer(context, layout, triangleCount, entries, wideNodes));
            mapped.emplace(context.GetQueue(), *buffer, CL_MAP_WRITE_INVALIDATE_REGION, layout.header,
                           layout.end - layout.header);
            // Shifted back by the header's offset so that the layout's offsets, counted from the
            // buffer's start, can be added directly. Nothing below layout.header may be accessed
            // through it, as that part is not mapped.
            bytes = static_cast<char*>(mapped->Get()) - layout.header;
            return reinterpret_cast<WideBVHNode*>(bytes + layout.wideNodes);
        });
        const DerivedRecordsHeader header = HeaderOf(layout);
        std::memcpy(bytes + layout.header, &header, sizeof(header));
        auto* tests = reinterpret_cast<TriangleEntryTest*>(bytes + layout.entryTests);
        const int32_t* indices = tree.GetIndices();
        // Each share reads and writes the same range of entries, so shares need no locking between
        // them: one from 4 up to 9 reads indices 4 to 8 and fills tests 4 to 8.
        ShareOut(entries, kItemsPerShare, [&](size_t first, size_t last) {
            GatherTriangleEntryTests(triangles, 0, indices + first, last - first, tests + first);
        });
        // The mapping has to end before the buffer is handed over, and the wait ensures that later
        // commands on any queue find the records complete.
        mapped->Unmap();
        context.GetQueue().finish();
        triangleBuffer = std::move(buffer);
        mLayout = layout;
    }

    // Both offsets count whole records from the start of their section: rootSlot 3 writes from
    // three wide nodes past mLayout.wideNodes. Records from OfInstanceTree have no entry tests, so
    // for them only the second write is queued.
    void DerivedRecords::Write(cl::CommandQueue& queue, cl::Buffer& triangleBuffer, size_t firstIndex,
                               size_t rootSlot, const TreeRecords& records, bool blocking) const
    {
        // OpenCL refuses empty writes.
        if (!records.entryTests.empty())
            queue.enqueueWriteBuffer(triangleBuffer, blocking ? CL_TRUE : CL_FALSE,
                                     mLayout.entryTests + firstIndex * sizeof(TriangleEntryTest),
                                     records.entryTests.size() * sizeof(TriangleEntryTest), records.entryTests.data());
        if (!records.wideNodes.empty())
            queue.enqueueWriteBuffer(triangleBuffer, blocking ? CL_TRUE : CL_FALSE,
                                     mLayout.wideNodes + rootSlot * sizeof(WideBVHNode),
                                     records.wideNodes.size() * sizeof(WideBVHNode), records.wideNodes.data());
    }

    // Keeps references to the records' layout and to the queue, so both must outlive the region.
    // Reserving again while it is in use would change the offsets under it.
    DerivedRecords::MappedRegion::MappedRegion(const DerivedRecords& records, cl::CommandQueue& queue,
                                               cl::Buffer& triangleBuffer)
        : mLayout(records.mLayout), mQueue(queue),
          mMapping(queue, triangleBuffer, CL_MAP_WRITE_INVALIDATE_REGION, records.mLayout.entryTests,
                   records.mLayout.end - records.mLayout.entryTests)
    {
    }

    void DerivedRecords::MappedRegion::WriteTree(const BVH& tree, int32_t rootSlot, uint32_t firstIndex,
                                                 const TriangleRecord* triangles, int64_t firstTriangle)
    {
        // The mapping starts at the entry tests, so entry 0 is at offset 0 and the wide nodes are
        // found by the difference of the two offsets: with sections at 192 and 832, they begin 640
        // bytes in.
        char* region = static_cast<char*>(mMapping.Get());
        auto* tests = reinterpret_cast<TriangleEntryTest*>(region) + firstIndex;
        const int32_t* indices = tree.GetIndices() + firstIndex;
        ShareOut(tree.GetIndexCount() - firstIndex, kItemsPerShare, [&](size_t first, size_t last) {
            GatherTriangleEntryTests(triangles, firstTriangle, indices + first, last - first, tests + first);
        });
        // Straight into the tree's slots, which the layout reserved (the
        // wide tree has fewer nodes than the binary one).
        auto* wideNodes = reinterpret_cast<WideBVHNode*>(region + (mLayout.wideNodes - mLayout.entryTests)) + rootSlot;
        // The room already exists here, so the callback ignores the count and returns the address
        // of the root's slot.
        BuildWideBVH(tree.GetNodes(), tree.GetNodeCount(), rootSlot, tree.GetBounds(),
                     [wideNodes](size_t) { return wideNodes; });
    }

    // Must come after the last WriteTree, since the mapped pointer is no longer valid once
    // unmapped.
    void DerivedRecords::MappedRegion::Finish()
    {
        mMapping.Unmap();
        mQueue.finish();
    }
}
