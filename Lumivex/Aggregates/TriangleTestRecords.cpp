#include "Lumivex/Aggregates/TriangleTestRecords.h"

#include "Lumivex/Aggregates/ShareOut.h"

namespace LumivexCore
{
    TriangleTestRecords ComputeTriangleTestRecords(const TriangleRecord* triangles, size_t count)
    {
        TriangleTestRecords records;
        records.transforms.resize(count);
        records.corners.resize(count);
        ComputeTriangleTestRecords(triangles, count, records.transforms.data(), records.corners.data());
        return records;
    }

    void ComputeTriangleTestRecords(const TriangleRecord* triangles, size_t count, TriangleTransform* transforms,
                                    TriangleCorners* corners)
    {
        // The four-lane transforms give the same bits as one at a time, so
        // where a range starts changes nothing.
        ShareOut(count, kItemsPerShare, [&](size_t first, size_t last) {
            ComputeTriangleTransforms(triangles + first, last - first, transforms + first);
            ComputeTriangleCorners(triangles + first, last - first, corners + first);
        });
    }
}
