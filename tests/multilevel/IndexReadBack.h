/*
 * Copies a range of the aggregate's index buffer from the device into a host vector.
 */
#pragma once

// The two-level aggregate's index entries as the device holds them.

#include "Lumivex/Aggregates/MultiLevel.h"
#include "tests/multilevel/HostScene.h"

#include <cstdint>
#include <vector>

namespace MultiLevelTests
{
    inline std::vector<int32_t> ReadIndices(const LumivexCore::MultiLevel& aggregate, uint32_t first, uint32_t count)
    {
        std::vector<int32_t> entries(count);
        // CL_TRUE blocks until entries is filled, so returning it is sound; offset and size are in
        // bytes: first = 10 starts at byte 40.
        TestContext().GetQueue().enqueueReadBuffer(aggregate.GetIndexBuffer(), CL_TRUE, first * sizeof(int32_t),
                                                   count * sizeof(int32_t), entries.data());
        return entries;
    }
}
