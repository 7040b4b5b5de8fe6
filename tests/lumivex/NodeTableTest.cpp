// The scene's node ranges past 2 GiB, laid out without a store behind them:
// the arithmetic is the scene's own (Scene delegates every offset, size and
// count to its NodeTable).

#include "Lumivex/Scene/NodeTable.h"
#include "Lumivex/Scene/TriangleRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

using LumivexCore::NodeTable;

namespace
{
    constexpr int64_t kRecord = LumivexCore::kTriangleRecordBytes;
    constexpr int64_t kTwoGiB = int64_t(1) << 31;
}

// Ten million records: 2.4e9 bytes. Node 1 straddles 2^31 bytes, node 2
// starts past it; each keeps its own first triangle and count.
TEST(NodeTable, RangesPastTwoGiBKeepTheirOffsetsAndCounts)
{
    NodeTable table(10000000 * kRecord);
    struct Expected
    {
        int64_t records;
        int64_t firstTriangle;
    };
    const Expected nodes[] = {{8000000, 0}, {1500000, 8000000}, {500000, 9500000}};
    for (const Expected& node : nodes)
        table.Append(node.records * kRecord, 0);

    ASSERT_EQ(table.GetCount(), 3);
    EXPECT_LT(table.GetOffset(1), kTwoGiB);
    EXPECT_GT(table.GetOffset(1) + table.GetSize(1), kTwoGiB);
    EXPECT_GT(table.GetOffset(2), kTwoGiB);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(table.GetOffset(i), nodes[i].firstTriangle * kRecord);
        EXPECT_EQ(table.GetFirstTriangle(i), nodes[i].firstTriangle);
        EXPECT_EQ(table.GetTriangleCount(i), nodes[i].records);
        EXPECT_EQ(table.GetVertexCount(i), 3 * nodes[i].records);
    }
    EXPECT_EQ(table.GetAllocatedBytes(), 10000000 * kRecord);
    EXPECT_EQ(table.GetTriangleCount(-1), 10000000);
    EXPECT_EQ(table.GetVertexCount(-1), 30000000);
}

// A full store past 2 GiB refuses one more record and a size that would
// wrap a 32-bit sum, naming the real totals, and changes nothing.
TEST(NodeTable, AStorePastTwoGiBRefusesWhatDoesNotFit)
{
    NodeTable table(9000000 * kRecord);
    table.Append(9000000 * kRecord, 0);
    for (const int64_t bytes : {kRecord, kTwoGiB + kRecord, int64_t(INT64_MAX)})
    {
        SCOPED_TRACE(bytes);
        try
        {
            table.Append(bytes, 0);
            FAIL() << "no exception";
        }
        catch (const std::out_of_range& error)
        {
            EXPECT_NE(std::string(error.what()).find("holds 27000000 vertex slots and 27000000 are allocated"),
                      std::string::npos)
                << error.what();
        }
    }
    EXPECT_EQ(table.GetCount(), 1);
    EXPECT_EQ(table.GetAllocatedBytes(), 9000000 * kRecord);
}
