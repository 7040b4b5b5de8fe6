#include "Lumivex/Aggregates/TriangleEntryTests.h"

#include "Lumivex/Aggregates/TriangleCorners.h"
#include "Lumivex/Aggregates/TriangleTransform.h"

namespace LumivexCore
{
    std::vector<TriangleEntryTest> ComputeTriangleEntryTests(const TriangleRecord* triangles,
                                                             const int32_t* indices, size_t count)
    {
        std::vector<TriangleEntryTest> tests(count);
        for (size_t entry = 0; entry < count; ++entry)
        {
            const float4* p = triangles[indices[entry]].positions;
            const TriangleCorners corners = ComputeTriangleCorners(p[0], p[1], p[2]);
            tests[entry].plane = ComputeTriangleTransform(p[0], p[1], p[2]).row2;
            for (int k = 0; k < 3; ++k)
                tests[entry].corners[k] = corners.corners[k];
        }
        return tests;
    }
}
