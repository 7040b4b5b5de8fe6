#pragma once

// The host copy of the two-level aggregate's instance buffer: a fixed number
// of InstanceRecords, each unused one holding the identity, and record 0's
// mTextureCount, the one place that keeps the texture table's size.

#include "Lumivex/Aggregates/InstanceRecord.h"
#include "Lumivex/Graph/AABB.h"
#include "Lumivex/Math/Matrix4.h"

#include <cstdint>
#include <memory>

namespace LumivexCore
{
    class InstanceRecords
    {
    public:
        // capacity records, each with the identity as its matrix.
        explicit InstanceRecords(uint32_t capacity);

        // Sets record k for an instance placed by transform whose node tree
        // has its root at rootSlot and the box nodeBox (null for a node
        // without triangles, whose instance then sits at its origin), and
        // returns the instance's world box: the box's corners carried by the
        // transform. With print, writes each corner before and after
        // ("Before: %d %f %f %f", "After: ...").
        AABB Place(uint32_t k, int32_t rootSlot, const Matrix4& transform, const AABB* nodeBox, bool print);
        // The emission factor of record k's instance (0: lit as usual).
        void SetEmission(uint32_t k, float factor) { mRecords[k].mEmission = factor; }

        // The texture table's size, carried by record 0; whether it changed.
        bool SetTextureCount(int32_t count);
        int32_t GetTextureCount() const { return mRecords[0].mTextureCount; }

        const InstanceRecord& operator[](uint32_t k) const { return mRecords[k]; }
        const InstanceRecord* GetData() const { return mRecords.get(); }

    private:
        std::unique_ptr<InstanceRecord[]> mRecords;
    };
}
