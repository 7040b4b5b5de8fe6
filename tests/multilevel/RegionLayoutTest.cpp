// Where the two-level aggregate's layout puts each node's tree, and the
// capacities it refuses to pass, without a device: the regions follow the
// top-level region (2k - 1 slots for k instances, at least 16,000) in node
// order, a Dynamic node of n triangles with 2n - 1 slots and two entries per
// triangle, and every capacity is accepted when exactly filled and refused
// one past, naming what did not fit and leaving the layout as it was.

#include "Lumivex/Aggregates/MultiLevelLayout.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace MultiLevelTests
{
    using LumivexCore::MultiLevelLayout;
    using LumivexCore::NodeRegion;

    void ExpectRegion(const NodeRegion& region, int32_t rootSlot, uint32_t slots, uint32_t firstIndex,
                      uint32_t reservedEntries)
    {
        EXPECT_EQ(region.rootSlot, rootSlot);
        EXPECT_EQ(region.slots, slots);
        EXPECT_EQ(region.firstIndex, firstIndex);
        EXPECT_EQ(region.reservedEntries, reservedEntries);
    }

    TEST(MultiLevelRegions, FollowTheTopLevelRegionInNodeOrderWithDynamicOnesSizedForAnyRebuild)
    {
        MultiLevelLayout layout;
        layout.OpenRegion(10, false); // a Static node of 10 triangles whose tree has 7 nodes
        layout.PlaceTree(7, 10);
        layout.OpenRegion(5, true); // a Dynamic one of 5 triangles and 3 nodes: any rebuild takes at most 9
        layout.PlaceTree(3, 5);
        layout.OpenRegion(0, true); // no triangles: no tree
        layout.OpenRegion(2, false);
        layout.PlaceTree(1, 2);

        ASSERT_EQ(layout.GetRegionCount(), 4u);
        ExpectRegion(layout.GetRegion(0), 16000, 7, 16000, 10);
        ExpectRegion(layout.GetRegion(1), 16007, 9, 16010, 10);
        ExpectRegion(layout.GetRegion(2), -1, 0, 16020, 0);
        ExpectRegion(layout.GetRegion(3), 16016, 1, 16020, 2);
        EXPECT_EQ(layout.GetRegion(1).usedEntries, 5u);
        EXPECT_EQ(layout.GetNodeCount(), 16017u);
        EXPECT_EQ(layout.GetIndexCount(), 16022u);
        EXPECT_EQ(layout.GetNodeSlotCapacity(), 1000000u) << "never fewer slots than the least capacity";
        EXPECT_EQ(layout.GetIndexCapacity(), 1000000u);

        layout.SetUsedEntries(1, 4);
        ExpectRegion(layout.GetRegion(1), 16007, 9, 16010, 10);
        EXPECT_EQ(layout.GetRegion(1).usedEntries, 4u);
    }

    // One capacity filled exactly (refusal empty) or passed by one: the last
    // step, after the layout the setup made.
    struct CapacityCase
    {
        const char* name;
        void (*setup)(MultiLevelLayout& layout);
        void (*step)(MultiLevelLayout& layout);
        const char* refusal; // the length_error's message after "MultiLevel: "; "" when accepted
    };

    void PrintTo(const CapacityCase& row, std::ostream* os) { *os << row.name; }

    void Nothing(MultiLevelLayout&) {}
    // Static node 0 of 500,000 triangles, entries 16,000 .. 515,999.
    void LargeStaticNode(MultiLevelLayout& layout) { layout.OpenRegion(500000, false); }
    // Dynamic node 0 of 10 triangles, its tree to be placed.
    void OpenDynamicNode(MultiLevelLayout& layout) { layout.OpenRegion(10, true); }
    // Dynamic node 0 of 5 triangles with a first tree of 1 node (its
    // triangles all at one place): a region of 9 slots all the same.
    void DynamicNode(MultiLevelLayout& layout)
    {
        layout.OpenRegion(5, true);
        layout.PlaceTree(1, 5);
    }
    // The top-level region of 9,000 instances: 17,999 slots, the node trees after it.
    void ManyInstances(MultiLevelLayout& layout) { layout = MultiLevelLayout(9000); }
    void ManyInstancesAndANode(MultiLevelLayout& layout)
    {
        ManyInstances(layout);
        layout.OpenRegion(10, false);
    }

    const CapacityCase kCapacities[] = {
        // Slots and entries are int32 in the device records.
        {"IndexArrayFilled", LargeStaticNode, [](MultiLevelLayout& l) { l.OpenRegion(2146967647, false); }, ""},
        {"IndexArrayPassed", LargeStaticNode, [](MultiLevelLayout& l) { l.OpenRegion(1073483824, true); },
         "node 1 needs index entries 516000 .. 2147483647; at most 2147483647 exist"},
        {"NodeBufferFilled", OpenDynamicNode, [](MultiLevelLayout& l) { l.PlaceTree(2147467647, 10); }, ""},
        {"NodeBufferPassed", OpenDynamicNode, [](MultiLevelLayout& l) { l.PlaceTree(2147467648, 10); },
         "node 0 needs node slots 16000 .. 2147483647; at most 2147483647 exist"},
        {"InstancesFilled", Nothing, [](MultiLevelLayout&) { MultiLevelLayout::RequireInstancesFit(1073741824); },
         ""},
        {"InstancesPassed", Nothing, [](MultiLevelLayout&) { MultiLevelLayout::RequireInstancesFit(1073741825); },
         "the scene has 1073741825 instances; at most 1073741824 fit"},
        {"TopLevelRegionFilled", Nothing, [](MultiLevelLayout& l) { l.RequireTopLevelFits(16000); }, ""},
        {"TopLevelRegionPassed", Nothing, [](MultiLevelLayout& l) { l.RequireTopLevelFits(16001); },
         "the top-level tree needs 16001 nodes; 16000 slots are reserved for it"},
        {"TopLevelRegionOfManyInstancesFilled", ManyInstances, [](MultiLevelLayout& l) { l.RequireTopLevelFits(17999); },
         ""},
        {"NodeTreesAfterTheTopLevelRegionOfManyInstancesPassed", ManyInstancesAndANode,
         [](MultiLevelLayout& l) { l.PlaceTree(2147465649, 10); },
         "node 0 needs node slots 17999 .. 2147483647; at most 2147483647 exist"},
        {"RebuiltTreeFillsItsRegion", DynamicNode, [](MultiLevelLayout& l) { l.RequireRebuildFits(0, 9); }, ""},
        {"RebuiltTreePassesItsRegion", DynamicNode, [](MultiLevelLayout& l) { l.RequireRebuildFits(0, 10); },
         "the rebuilt tree of node 0 needs 10 nodes; its region holds 9"},
    };

    class MultiLevelCapacities : public testing::TestWithParam<CapacityCase>
    {
    };

    TEST_P(MultiLevelCapacities, AreKeptUpToTheLastSlotAndEntry)
    {
        const CapacityCase& row = GetParam();
        MultiLevelLayout layout;
        row.setup(layout);
        const uint32_t nodes = layout.GetNodeCount(), entries = layout.GetIndexCount();
        const size_t regions = layout.GetRegionCount();
        std::string refusal;
        try
        {
            row.step(layout);
        }
        catch (const std::length_error& error)
        {
            refusal = error.what();
        }
        if (*row.refusal == '\0')
        {
            EXPECT_EQ(refusal, "");
            return;
        }
        EXPECT_EQ(refusal, std::string("MultiLevel: ") + row.refusal);
        EXPECT_EQ(layout.GetNodeCount(), nodes) << "a refused step reserves no slots";
        EXPECT_EQ(layout.GetIndexCount(), entries) << "a refused step reserves no entries";
        EXPECT_EQ(layout.GetRegionCount(), regions);
    }

    INSTANTIATE_TEST_SUITE_P(MultiLevelRegions, MultiLevelCapacities, testing::ValuesIn(kCapacities),
                             [](const testing::TestParamInfo<CapacityCase>& info) { return info.param.name; });
}
