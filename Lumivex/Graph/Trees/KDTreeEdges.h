#pragma once

// The KD-tree builder's edges, one end of a triangle's extent along an axis,
// and their sort. The trees depend on the order the sort leaves equal edges
// in (it decides the order of triangles in the children's lists and leaves),
// so the sort is std::sort's introsort written out step for step: the same
// comparisons and moves, and so the same order, with the halves of large
// partitions sorted on other threads.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace LumivexCore
{
    // An edge packs its position's bits, turned so that unsigned order is float
    // order (-0 as +0), above a start/end bit above the triangle number.
    // Comparing the upper 33 bits compares (position, type) as floats would.
    namespace KDEdge
    {
        enum Type : uint64_t
        {
            kStart = 0,
            kEnd = 1
        };
        constexpr int kTypeShift = 31;

        inline uint32_t OrderedBits(float position)
        {
            uint32_t bits = 0;
            if (position != 0.0f)
                std::memcpy(&bits, &position, sizeof bits);
            return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
        }

        inline uint64_t Make(float position, Type type, int32_t triangle)
        {
            return uint64_t(OrderedBits(position)) << 32 | uint64_t(type) << kTypeShift | uint32_t(triangle);
        }

        // Both ends of a triangle's extent along an axis, without the triangle
        // number, in one word; the two edges made from it equal Make's.
        inline uint64_t PackEnds(float start, float end) { return uint64_t(OrderedBits(start)) << 32 | OrderedBits(end); }
        inline uint64_t StartOf(uint64_t ends, int32_t triangle)
        {
            return (ends & 0xffffffff00000000u) | uint64_t(kStart) << kTypeShift | uint32_t(triangle);
        }
        inline uint64_t EndOf(uint64_t ends, int32_t triangle)
        {
            return ends << 32 | uint64_t(kEnd) << kTypeShift | uint32_t(triangle);
        }

        // The position as a float of the same value (a -0 comes back as +0).
        inline float PositionOf(uint64_t edge)
        {
            const uint32_t ordered = uint32_t(edge >> 32);
            const uint32_t bits = (ordered & 0x80000000u) ? ordered & 0x7fffffffu : ~ordered;
            float position;
            std::memcpy(&position, &bits, sizeof position);
            return position;
        }

        inline Type TypeOf(uint64_t edge) { return Type((edge >> kTypeShift) & 1u); }
        inline int32_t TriangleOf(uint64_t edge) { return int32_t(edge & 0x7fffffffu); }
        inline uint64_t SortKey(uint64_t edge) { return edge >> kTypeShift; }
    }

    // Sorts edges by position, starts before ends at equal positions, leaving
    // equal edges in the order std::sort (libstdc++'s introsort) leaves them.
    // Takes threads from spareThreads for halves of at least minParallel edges
    // and gives each back when its half is done; the order is the same for
    // any number of threads.
    void SortEdges(uint64_t* first, uint64_t* last, std::atomic<int>& spareThreads,
                   size_t minParallel = size_t(1) << 16);
}
