// The KD-tree walk ("TraceSpatial", "QuerySpatial"); the nodes are KDNode
// records, the root at slot 0.

// Closest hits of the packet's lanes in mask among the triangles of a KD-tree
// with box (boxMin, boxMax). Each lane carries its own span [tMin, tMax]
// inside the current cell; the packet visits cells front to back in its first
// lane's order, and a pending cell is dropped for the lanes whose closest hit
// lies before it, so a lane's search still ends at the first cell holding its
// closest hit (with anyHit, at its first hit).
KEEP_APART void TraverseKDTree(const SearchRecords* records, const Packet* p, PacketHit* hit, LaneInt mask, int anyHit)
{
    // A copy the walk's own stores cannot alias, so that its fields stay in registers
    const SearchRecords search = *records;
    // Each KDNode read as one uint2 (x: splitOrFirst, y: flags): the simulator
    // misreads a KDNode copied as a struct, taking a leaf for a split.
    __global const uint2* nodes = (__global const uint2*)search.kdNodes;
    const float4 boxMin = search.boxMin, boxMax = search.boxMax;
    // Span of each ray inside the tree's box
    LaneFloat tMax;
    LaneFloat tMin = BoxSpan(boxMin.x, boxMax.x, boxMin.y, boxMax.y, boxMin.z, boxMax.z, p, hit->t, &tMax);
    mask &= tMin <= tMax * SLAB_GROWTH;
    if (!ANY_LANE(mask))
        return;

    // A triangle straddling a split is listed in every cell it reaches
    Mailboxes tested;
    EmptyMailboxes(&tested);

    int stackNodes[TRAVERSAL_STACK_SIZE];
    LaneFloat stackMin[TRAVERSAL_STACK_SIZE]; // FAR_AWAY for lanes that do not cross the cell
    LaneFloat stackMax[TRAVERSAL_STACK_SIZE];
    int depth = 0;
    uint slot = 0;
    for (;;)
    {
        const uint2 node = nodes[slot];
        const uint axis = node.y & 3u;
        bool descend = false;
        if (axis == KD_LEAF_AXIS)
        {
            // Leaf: the one place where triangles are tested
            const int first = (int)node.x;
            IntersectEntriesOnce(&search, first, first + (int)(node.y >> 2), p, hit, mask, anyHit, &tested);
        }
        else
        {
            COUNT_WORK(hit, nodesEntered, mask);
            const float split = as_float(node.x);
            const LaneFloat origin = axis == 0 ? p->ox : (axis == 1 ? p->oy : p->oz);
            const LaneFloat direction = axis == 0 ? p->dx : (axis == 1 ? p->dy : p->dz);
            const LaneFloat inverse = axis == 0 ? p->ix : (axis == 1 ? p->iy : p->iz);
            // Each ray starts on its own side of the plane (below when on it
            // and heading down or along it) and crosses it at tPlane, unless
            // the plane lies behind it
            const LaneInt belowNear = (origin < split) | ((origin == split) & (direction <= 0.0f));
            const LaneFloat tPlane = (split - origin) * inverse;
            const LaneFloat crossing = select((LaneFloat)(FAR_AWAY), tPlane, tPlane > 0.0f);
            const LaneFloat nearEnd = LANE_MIN(tMax, crossing);
            const LaneFloat farStart = LANE_MAX(tMin, crossing);
            // (a cell a ray only touches is still entered, as with boxes)
            const LaneInt nearLanes = mask & (tMin <= nearEnd * SLAB_GROWTH);
            const LaneInt farLanes = mask & (farStart <= tMax * SLAB_GROWTH);
            const LaneInt belowLanes = select(farLanes, nearLanes, belowNear);
            const LaneInt aboveLanes = select(nearLanes, farLanes, belowNear);
            const bool anyBelow = ANY_LANE(belowLanes);
            const bool anyAbove = ANY_LANE(aboveLanes);
            const uint below = slot + 1, above = node.y >> 2;
            if (anyBelow || anyAbove)
            {
                descend = true;
                const LaneFloat belowMin = select(farStart, tMin, belowNear);
                const LaneFloat belowMax = select(tMax, nearEnd, belowNear);
                const LaneFloat aboveMin = select(tMin, farStart, belowNear);
                const LaneFloat aboveMax = select(nearEnd, tMax, belowNear);
                const bool belowFirst = anyBelow && (!anyAbove || FIRST_LANE(belowNear) != 0);
                if (anyBelow && anyAbove)
                {
                    // Both sides: the packet's near one now, the far one later
                    stackNodes[depth] = (int)(belowFirst ? above : below);
                    stackMin[depth] = belowFirst ? select((LaneFloat)(FAR_AWAY), aboveMin, aboveLanes)
                                                 : select((LaneFloat)(FAR_AWAY), belowMin, belowLanes);
                    stackMax[depth] = belowFirst ? aboveMax : belowMax;
                    ++depth;
                }
                slot = belowFirst ? below : above;
                mask = belowFirst ? belowLanes : aboveLanes;
                tMin = belowFirst ? belowMin : aboveMin;
                tMax = belowFirst ? belowMax : aboveMax;
            }
        }
        if (descend)
            continue;
        // Next pending cell, for the lanes whose closest hit is not before it
        bool found = false;
        while (!found && depth > 0)
        {
            --depth;
            tMin = stackMin[depth];
            tMax = LANE_MIN(stackMax[depth], hit->t);
            mask = tMin <= tMax * SLAB_GROWTH;
            found = ANY_LANE(mask);
            slot = (uint)stackNodes[depth];
        }
        if (!found)
            return;
    }
}
