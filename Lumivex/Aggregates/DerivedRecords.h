#pragma once

// The records the BVH kinds (Bounding, MultiLevel) derive from their trees at
// upload for the trace and query kernels: one TriangleEntryTest per index
// entry, in entry order, and the WideBVHNode records the wide walk follows,
// at the slots of the binary nodes they come from. DerivedRecords is their
// one owner: it reserves their room, lays it out and writes each tree's
// records at that tree's entries and slots.
//
// They ride in the aggregate's triangle buffer, after every triangle's
// transform and corners: a header on the next 64-byte boundary, then the
// entry tests, then the wide nodes. The kernels' argument lists are fixed by
// the host interface and have no argument for them, so the kernels find the
// header from the triangle count (DerivedHeaderIndex in
// Lumivex/Kernels/Records.cl) and the rest from it. For the same reason the binary node buffer (mNodeBuffer,
// FlatBVHNode records) is still built and uploaded: the fixed argument lists
// and the host's records require it, although the wide walk does not read it.
// Both record kinds start on 64-byte boundaries: one or two whole cache lines
// each.

#include "Lumivex/Aggregates/TriangleEntryTests.h"
#include "Lumivex/Aggregates/TriangleTestRecords.h"
#include "Lumivex/Context/BufferMapping.h"
#include "Lumivex/Graph/Trees/WideBVH.h"

#include <CL/opencl.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace LumivexCore
{
    class BVH;
    class Context;

    struct alignas(16) DerivedRecordsHeader
    {
        int32_t mEntryTestsStart; // float4 index of entry 0's test, counted from the buffer's start
        int32_t mWideNodesStart;  // float4 index of wide node 0
        int32_t mPadding[14];     // keeps the records after it on a cache line of their own
    };
    static_assert(sizeof(DerivedRecordsHeader) == 64, "DerivedRecordsHeader is one 64-byte device record");
    static_assert(offsetof(DerivedRecordsHeader, mEntryTestsStart) == 0 &&
                      offsetof(DerivedRecordsHeader, mWideNodesStart) == 4,
                  "DerivedRecordsHeader fields are mirrored in Lumivex/Kernels/Records.cl");

    // Byte offsets in the triangle buffer of an aggregate of triangleCount triangles.
    struct DerivedRecordsLayout
    {
        size_t header;
        size_t entryTests;
        size_t wideNodes;
        size_t end; // the buffer's size
    };
    DerivedRecordsLayout LayOutDerivedRecords(int64_t triangleCount, size_t entryTests, size_t wideNodes);

    class DerivedRecords
    {
    public:
        // What the trace reads of one tree besides its binary nodes.
        struct TreeRecords
        {
            std::vector<TriangleEntryTest> entryTests; // from the tree's first index entry on
            std::vector<WideBVHNode> wideNodes;        // from the tree's root slot on
        };

        // Those of a tree over triangles whose root is at rootSlot and whose
        // entries start at firstIndex of its index array; the entries name
        // triangles whose test records are triangles' from firstTriangle on.
        static TreeRecords OfTriangleTree(const BVH& tree, int32_t rootSlot, uint32_t firstIndex,
                                          const TriangleTestRecords& triangles, int64_t firstTriangle);
        // Those of a tree over instances (root at slot 0): its wide nodes;
        // its entries name no triangles, so they have no tests.
        static TreeRecords OfInstanceTree(const BVH& tree);

        // Creates the triangle buffer with the transforms and corners of the
        // triangleCount triangles, computed from triangles straight into it
        // (mapped: no host copy), and room for entryTests entry tests and
        // wideNodes wide nodes, and writes the header. Blocking.
        void Reserve(Context& context, std::unique_ptr<cl::Buffer>& triangleBuffer, const TriangleRecord* triangles,
                     int64_t triangleCount, size_t entryTests, size_t wideNodes);

        // For one tree over all triangleCount triangles (root at slot 0, its
        // own entries from 0): creates the triangle buffer at its final size
        // and computes the tree's entry tests (from triangles) and its wide
        // nodes straight into it, mapped, so no host copy of them is made or
        // kept. The per-triangle transforms and corners are not written: the
        // tree's walk reads the entry tests alone, and a processor device
        // never backs pages that are never written. Blocking.
        void CreateForTree(Context& context, std::unique_ptr<cl::Buffer>& triangleBuffer,
                           const TriangleRecord* triangles, int64_t triangleCount, const BVH& tree);

        // Writes a tree's records at its first index entry and its root slot,
        // in the buffer Reserve grew. Without blocking, records must stay
        // unchanged until the queue is drained.
        void Write(cl::CommandQueue& queue, cl::Buffer& triangleBuffer, size_t firstIndex, size_t rootSlot,
                   const TreeRecords& records, bool blocking) const;

        // Many trees' records at once: the region after the header (entry
        // tests and wide nodes) of the buffer Reserve grew is mapped for
        // writing without its old contents, so each tree is written in place
        // instead of two commands to the device. What no tree covers is
        // undefined afterwards; trees written later go through Write. Blocking.
        class MappedRegion
        {
        public:
            MappedRegion(const DerivedRecords& records, cl::CommandQueue& queue, cl::Buffer& triangleBuffer);
            // A tree's records computed in place: its entry tests from the
            // positions of the triangles its entries name (triangle t at
            // triangles[t - firstTriangle]), on the processor's threads, and
            // its wide nodes; no host copy of either.
            void WriteTree(const BVH& tree, int32_t rootSlot, uint32_t firstIndex, const TriangleRecord* triangles,
                           int64_t firstTriangle);
            void Finish(); // unmaps and waits

        private:
            const DerivedRecordsLayout& mLayout;
            cl::CommandQueue& mQueue;
            BufferMapping mMapping;
        };

    private:
        // The buffer of that layout for triangleCount triangles, checked
        // against the device's and the kernels' limits.
        static cl::Buffer CreateBuffer(Context& context, const DerivedRecordsLayout& layout, int64_t triangleCount,
                                       size_t entryTests, size_t wideNodes);
        static DerivedRecordsHeader HeaderOf(const DerivedRecordsLayout& layout);

        DerivedRecordsLayout mLayout = {}; // once reserved
    };
}
