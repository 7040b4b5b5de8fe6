#include "Lumivex/Aggregates/MultiLevelLayout.h"

#include <stdexcept>

namespace LumivexCore
{
    namespace
    {
        void Refuse(const std::string& what) { throw std::length_error("MultiLevel: " + what); }
    }

    void MultiLevelLayout::RequireInstancesFit(uint32_t instances)
    {
        if (instances > kInstanceCapacity)
            Refuse("the scene has " + std::to_string(instances) + " instances; at most " +
                   std::to_string(kInstanceCapacity) + " fit");
    }

    void MultiLevelLayout::RequireTopLevelFits(uint64_t treeNodes)
    {
        if (treeNodes > kTopLevelRegion)
            Refuse("the top-level tree needs " + std::to_string(treeNodes) + " nodes; " +
                   std::to_string(kTopLevelRegion) + " slots are reserved for it");
    }

    const NodeRegion& MultiLevelLayout::OpenRegion(uint32_t triangles, bool dynamic)
    {
        const size_t node = mRegions.size();
        const uint64_t entries = uint64_t(triangles) * (dynamic ? 2 : 1);
        if (mIndexCount + entries > kIndexCapacity)
            Refuse("node " + std::to_string(node) + " needs index entries " + std::to_string(mIndexCount) + " .. " +
                   std::to_string(mIndexCount + entries - 1) + "; the index array holds " +
                   std::to_string(kIndexCapacity));
        NodeRegion region;
        region.firstIndex = mIndexCount;
        region.reservedEntries = uint32_t(entries);
        mIndexCount += uint32_t(entries);
        mRegions.push_back(region);
        mLastDynamic = dynamic;
        return mRegions.back();
    }

    void MultiLevelLayout::PlaceTree(uint64_t treeNodes, uint32_t usedEntries)
    {
        const size_t node = mRegions.size() - 1;
        const uint64_t slots = treeNodes * (mLastDynamic ? 2 : 1);
        if (mNodeCount + slots > kNodeSlotCapacity)
            Refuse("node " + std::to_string(node) + " needs node slots " + std::to_string(mNodeCount) + " .. " +
                   std::to_string(mNodeCount + slots - 1) + "; the node buffer holds " +
                   std::to_string(kNodeSlotCapacity));
        NodeRegion& region = mRegions[node];
        region.rootSlot = int32_t(mNodeCount);
        region.slots = uint32_t(slots);
        region.usedEntries = usedEntries;
        mNodeCount += uint32_t(slots);
    }

    void MultiLevelLayout::RequireRebuildFits(uint32_t node, uint64_t treeNodes) const
    {
        if (treeNodes > mRegions[node].slots)
            Refuse("the rebuilt tree of node " + std::to_string(node) + " needs " + std::to_string(treeNodes) +
                   " nodes; its region holds " + std::to_string(mRegions[node].slots));
    }
}
