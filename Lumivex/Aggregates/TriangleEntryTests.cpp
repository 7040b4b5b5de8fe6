/*
 * Puts the data of the leaf test into index-entry order, one record per entry, so a triangle named
 * by several entries is copied for each. One overload allocates the list and forwards to the one
 * that copies ready per-triangle records. The last overload works from positions instead and
 * computes the records in small batches.
 */
#include "Lumivex/Aggregates/TriangleEntryTests.h"

#include <algorithm>

namespace LumivexCore
{
    std::vector<TriangleEntryTest> GatherTriangleEntryTests(const TriangleTransform* transforms,
                                                            const TriangleCorners* corners, int64_t firstTriangle,
                                                            const int32_t* indices, size_t count)
    {
        std::vector<TriangleEntryTest> tests(count);
        GatherTriangleEntryTests(transforms, corners, firstTriangle, indices, count, tests.data());
        return tests;
    }

    void GatherTriangleEntryTests(const TriangleTransform* transforms, const TriangleCorners* corners,
                                  int64_t firstTriangle, const int32_t* indices, size_t count, TriangleEntryTest* out)
    {
        for (size_t entry = 0; entry < count; ++entry)
        {
            // Entries hold scene triangle numbers, while the arrays start at firstTriangle: with
            // firstTriangle 1,000, entry value 1,005 reads record 5. A value below firstTriangle
            // would wrap to a huge index, so the entries must not name earlier triangles.
            const size_t t = size_t(int64_t(indices[entry]) - firstTriangle);
            out[entry].plane = transforms[t].row2;
            for (int k = 0; k < 3; ++k)
                out[entry].corners[k] = corners[t].corners[k];
        }
    }

    void GatherTriangleEntryTests(const TriangleRecord* triangles, int64_t firstTriangle, const int32_t* indices,
                                  size_t count, TriangleEntryTest* out)
    {
        // A few entries' transforms at a time, four lanes wide, kept only
        // for their plane rows.
        constexpr size_t kBatch = 64;
        // A fixed array on the stack keeps the extra memory the same for any count.
        TriangleTransform transforms[kBatch];
        for (size_t start = 0; start < count; start += kBatch)
        {
            // The last batch may be short: 150 entries are taken as 64, 64 and 22.
            const size_t batch = std::min(kBatch, count - start);
            ComputeTriangleTransforms(triangles, indices + start, firstTriangle, batch, transforms);
            for (size_t k = 0; k < batch; ++k)
            {
                // Transforms are indexed by place in the batch, k, but positions by triangle, t.
                const size_t t = size_t(int64_t(indices[start + k]) - firstTriangle);
                const float4* p = triangles[t].positions;
                const TriangleCorners corners = ComputeTriangleCorners(p[0], p[1], p[2]);
                TriangleEntryTest& test = out[start + k];
                test.plane = transforms[k].row2;
                for (int c = 0; c < 3; ++c)
                    test.corners[c] = corners.corners[c];
            }
        }
    }
}
