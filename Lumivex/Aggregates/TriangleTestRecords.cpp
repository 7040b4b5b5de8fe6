#include "Lumivex/Aggregates/TriangleTestRecords.h"

namespace LumivexCore
{
    TriangleTestRecords ComputeTriangleTestRecords(const TriangleRecord* triangles, size_t count)
    {
        TriangleTestRecords records;
        records.transforms.resize(count);
        records.corners.resize(count);
        ComputeTriangleTransforms(triangles, count, records.transforms.data());
        ComputeTriangleCorners(triangles, count, records.corners.data());
        return records;
    }
}
