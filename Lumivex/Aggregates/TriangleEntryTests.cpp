#include "Lumivex/Aggregates/TriangleEntryTests.h"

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
            const size_t t = size_t(int64_t(indices[entry]) - firstTriangle);
            out[entry].plane = transforms[t].row2;
            for (int k = 0; k < 3; ++k)
                out[entry].corners[k] = corners[t].corners[k];
        }
    }

    void GatherTriangleEntryTests(const TriangleTransform* transforms, const TriangleRecord* triangles,
                                  int64_t firstTriangle, const int32_t* indices, size_t count, TriangleEntryTest* out)
    {
        for (size_t entry = 0; entry < count; ++entry)
        {
            const size_t t = size_t(int64_t(indices[entry]) - firstTriangle);
            const float4* p = triangles[t].positions;
            const TriangleCorners corners = ComputeTriangleCorners(p[0], p[1], p[2]);
            out[entry].plane = transforms[t].row2;
            for (int k = 0; k < 3; ++k)
                out[entry].corners[k] = corners.corners[k];
        }
    }
}
