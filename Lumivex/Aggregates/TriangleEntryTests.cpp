/*
 * Copies the records out by index entry, so a triangle named by several entries is stored once for
 * each.
 */
#include "Lumivex/Aggregates/TriangleEntryTests.h"

namespace LumivexCore
{
    std::vector<TriangleEntryTest> GatherTriangleEntryTests(const TriangleTransform* transforms,
                                                            const TriangleCorners* corners, int64_t firstTriangle,
                                                            const int32_t* indices, size_t count)
    {
        std::vector<TriangleEntryTest> tests(count);
        for (size_t entry = 0; entry < count; ++entry)
        {
            // The record arrays begin at firstTriangle: entry value 120 with firstTriangle 100
            // reads record 20. No entry may be below firstTriangle.
            const size_t t = size_t(int64_t(indices[entry]) - firstTriangle);
            tests[entry].plane = transforms[t].row2;
            for (int k = 0; k < 3; ++k)
                tests[entry].corners[k] = corners[t].corners[k];
        }
        return tests;
    }
}
