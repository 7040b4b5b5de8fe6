/*
 * Fills the host copy of the instance records that MultiLevel uploads. Place rewrites a record's
 * root and matrix whenever the top-level tree is built, and returns the world box that tree is
 * built over.
 */
#include "Lumivex/Aggregates/InstanceRecords.h"

#include "Lumivex/Console/Console.h"

#include <algorithm>

namespace LumivexCore
{
    namespace
    {
        // Corner c of a box: x from mMax when bit 0 of c is set, y for bit 1, z for bit 2.
        float4 Corner(const AABB& box, int c)
        {
            // c = 5 (binary 101) gives max x, min y, max z.
            return {(c & 1) ? box.mMax.x : box.mMin.x, (c & 2) ? box.mMax.y : box.mMin.y,
                    (c & 4) ? box.mMax.z : box.mMin.z, 1.0f};
        }
    }

    InstanceRecords::InstanceRecords(uint32_t capacity) : mRecords(new InstanceRecord[capacity])
    {
        const Matrix4 identity = Matrix4::Identity();
        for (uint32_t k = 0; k < capacity; ++k)
        {
            // new[] leaves the fields indeterminate, and construction uploads the unused records
            // too.
            mRecords[k] = InstanceRecord{};
            std::copy(identity.m, identity.m + 16, mRecords[k].mWorldToNode);
        }
    }

    AABB InstanceRecords::Place(uint32_t k, int32_t rootSlot, const Matrix4& transform, const AABB* nodeBox,
                                bool print)
    {
        // The texture count is left alone, so record 0 keeps it through every refresh.
        InstanceRecord& record = mRecords[k];
        record.mRootSlot = rootSlot;
        // Without a box all eight corners are the origin, so the world box shrinks to one point.
        const AABB box = nodeBox ? *nodeBox : AABB::OfPoints({0, 0, 0, 1}, {0, 0, 0, 1});
        AABB world = AABB::Empty();
        for (int c = 0; c < 8; ++c)
        {
            const float4 corner = Corner(box, c);
            if (print)
                ConsolePrintf("Before: %d %f %f %f\n", c, corner.x, corner.y, corner.z);
            const float4 moved = Transform(transform, corner);
            if (print)
                ConsolePrintf("After: %d %f %f %f\n", c, moved.x, moved.y, moved.z);
            // A rotation can make any corner the outermost, so all eight are united.
            world.Unite(moved);
        }
        const Matrix4 inverse = Inverse(transform);
        std::copy(inverse.m, inverse.m + 16, record.mWorldToNode);
        return world;
    }

    bool InstanceRecords::SetTextureCount(int32_t count)
    {
        // False lets MultiLevel skip its blocking device write.
        if (count == mRecords[0].mTextureCount)
            return false;
        mRecords[0].mTextureCount = count;
        return true;
    }
}
