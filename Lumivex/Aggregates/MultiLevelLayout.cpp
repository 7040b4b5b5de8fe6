/*
 * Hands out ranges of the two shared arrays by moving two running ends, mNodeCount and
 * mIndexCount, which never go back. The constructor sets both past the top-level region,
 * OpenRegion then takes index entries, and PlaceTree takes node slots for the regions in the order
 * they were opened. Taking them is split in two because the entries follow from the triangle count
 * alone, while the slots may depend on the finished tree. Sums are formed in 64 bits and checked
 * before they are narrowed to 32.
 */
#include "Lumivex/Aggregates/MultiLevelLayout.h"

#include <algorithm>
#include <stdexcept>

namespace LumivexCore
{
    namespace
    {
        void Refuse(const std::string& what) { throw std::length_error("MultiLevel: " + what); }
    }

    MultiLevelLayout::MultiLevelLayout(uint32_t instances) : mInstances(instances)
    {
        // Must come before the doubling below: at the limit of 1,073,741,824 instances, 2 *
        // instances is 2^31 and still fits in uint32_t.
        RequireInstancesFit(instances);
        // Zero instances are handled apart because 2 * 0 - 1 would wrap to the largest uint32_t.
        // For example, 5 instances need 9 slots and get 16,000, while 10,000 need and get 19,999.
        mTopLevelSlots = std::max(kTopLevelRegion, instances > 0 ? 2 * instances - 1 : 0);
        mNodeCount = mTopLevelSlots;
        mIndexCount = std::max(kTopLevelRegion, instances);
    }

    void MultiLevelLayout::RequireInstancesFit(uint64_t instances)
    {
        if (instances > kMostInstances)
            Refuse("the scene has " + std::to_string(instances) + " instances; at most " +
                   std::to_string(kMostInstances) + " fit");
    }

    void MultiLevelLayout::RequireTopLevelFits(uint64_t treeNodes) const
    {
        if (treeNodes > mTopLevelSlots)
            Refuse("the top-level tree needs " + std::to_string(treeNodes) + " nodes; " +
                   std::to_string(mTopLevelSlots) + " slots are reserved for it");
    }

    const NodeRegion& MultiLevelLayout::OpenRegion(uint32_t triangles, bool dynamic)
    {
        const size_t node = mRegions.size();
        // Widened before doubling, so that a large Dynamic node cannot wrap past the check below.
        const uint64_t entries = uint64_t(triangles) * (dynamic ? 2 : 1);
        if (mIndexCount + entries > kMostSlots)
            Refuse("node " + std::to_string(node) + " needs index entries " + std::to_string(mIndexCount) + " .. " +
                   std::to_string(mIndexCount + entries - 1) + "; at most " + std::to_string(kMostSlots) + " exist");
        NodeRegion region;
        region.firstIndex = mIndexCount;
        region.reservedEntries = uint32_t(entries);
        region.triangles = triangles;
        region.dynamic = dynamic;
        mIndexCount += uint32_t(entries);
        // A node without triangles is recorded too, with no entries, so that a region's place in
        // mRegions stays equal to its node number.
        mRegions.push_back(region);
        // The reference points into the vector, so the next OpenRegion may invalidate it.
        return mRegions.back();
    }

    void MultiLevelLayout::PlaceTree(uint64_t treeNodes, uint32_t usedEntries)
    {
        // Regions without triangles are passed over and keep rootSlot -1: with 5, 0 and 3
        // triangles, two calls place nodes 0 and 2.
        while (mNextToPlace < mRegions.size() && mRegions[mNextToPlace].triangles == 0)
            ++mNextToPlace;
        if (mNextToPlace == mRegions.size())
            throw std::logic_error("MultiLevel: a tree placed without an open region to hold it");
        const size_t node = mNextToPlace++;
        NodeRegion& region = mRegions[node];
        // Any tree over n triangles fits in 2n - 1 slots, so a Dynamic node's
        // rebuilds fit whatever its first data was.
        const uint64_t slots = region.dynamic ? std::max<uint64_t>(treeNodes, 2 * uint64_t(region.triangles) - 1)
                                              : treeNodes;
        // The sum is one past the region's last slot, so a region may end exactly at kMostSlots.
        if (mNodeCount + slots > kMostSlots)
            Refuse("node " + std::to_string(node) + " needs node slots " + std::to_string(mNodeCount) + " .. " +
                   std::to_string(mNodeCount + slots - 1) + "; at most " + std::to_string(kMostSlots) + " exist");
        region.rootSlot = int32_t(mNodeCount);
        region.slots = uint32_t(slots);
        region.usedEntries = usedEntries;
        mNodeCount += uint32_t(slots);
    }

    void MultiLevelLayout::RequireRebuildFits(uint32_t node, uint64_t treeNodes) const
    {
        // For a static node the limit is the node count of its first tree. The node must be the
        // number of an opened region, as it is not checked here.
        if (treeNodes > mRegions[node].slots)
            Refuse("the rebuilt tree of node " + std::to_string(node) + " needs " + std::to_string(treeNodes) +
                   " nodes; its region holds " + std::to_string(mRegions[node].slots));
    }

    uint32_t MultiLevelLayout::GetNodeSlotCapacity() const { return std::max(kNodeSlotCapacity, mNodeCount); }
    uint32_t MultiLevelLayout::GetIndexCapacity() const { return std::max(kIndexCapacity, mIndexCount); }
    uint32_t MultiLevelLayout::GetInstanceCapacity() const { return std::max(kInstanceCapacity, mInstances); }
}
