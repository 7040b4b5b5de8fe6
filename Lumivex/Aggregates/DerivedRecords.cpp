/*
 * Computes where each derived part begins by adding up sizes in bytes, without touching a buffer.
 */
#include "Lumivex/Aggregates/DerivedRecords.h"

#include "Lumivex/Aggregates/TriangleCorners.h"
#include "Lumivex/Aggregates/TriangleEntryTests.h"
#include "Lumivex/Aggregates/TriangleTransform.h"
#include "Lumivex/Graph/Trees/WideBVH.h"

namespace LumivexCore
{
    DerivedRecordsLayout LayOutDerivedRecords(int64_t triangleCount, size_t entryTests, size_t wideNodes)
    {
        const size_t records = size_t(triangleCount) * (sizeof(TriangleTransform) + sizeof(TriangleCorners));
        DerivedRecordsLayout layout;
        // Rounds up to a multiple of 64: 100 bytes of records put the header at 128, while exactly
        // 128 stay at 128.
        layout.header = (records + 63) / 64 * 64;
        layout.entryTests = layout.header + sizeof(DerivedRecordsHeader);
        layout.wideNodes = layout.entryTests + entryTests * sizeof(TriangleEntryTest);
        layout.end = layout.wideNodes + wideNodes * sizeof(WideBVHNode);
        return layout;
    }
}
