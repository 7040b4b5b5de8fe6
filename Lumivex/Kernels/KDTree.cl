// The KD-tree walk ("TraceSpatial", "QuerySpatial"); the nodes are KDNode
// records, the root at slot 0.

// Closest hits of the packet's lanes in mask among the triangles of a KD-tree
// with box (boxMin, boxMax). Each lane carries its own span [tMin, tMax]
// inside the current cell; the packet visits cells front to back in its first
// lane's order, and a pending cell is dropped for the lanes whose closest hit
// lies before it, so a lane's search still ends at the first cell holding its
// closest hit (with anyHit, at its first hit).
// A lane's span stands for its mask: a lane is in a cell exactly when its
// span there is not empty (tMin <= tMax * SLAB_GROWTH), and a side's span is
// inside its parent's, so an empty span stays empty below; the walk keeps no
// lane mask of its own and derives one only where triangles are tested.
// The spans of the packet along the split's axis: the Packet's fields are
// laid out x, y, z, so the axis indexes them.
#define KD_AXIS_LANES(first, axis) ((&(first))[axis])

KEEP_APART void TraverseKDTree(const SearchRecords* records, const Packet* p, PacketHit* hit, LaneInt mask, int anyHit)
{
    // A copy the walk's own stores cannot alias, so that its fields stay in registers
    const SearchRecords search = *records;
    // Each KDNode read as two words (splitOrFirst, flags): the simulator
    // misreads a KDNode copied as a struct, taking a leaf for a split. The
    // split is read as a float of its own, broadcast straight from memory
    // rather than through the flags' integer register.
    __global const uint* nodes = (__global const uint*)search.kdNodes;
    const float4 boxMin = search.boxMin, boxMax = search.boxMax;
    // Span of each ray inside the tree's box, emptied for the lanes not asked for
    LaneFloat tMax;
    LaneFloat tMin = BoxSpan(boxMin.x, boxMax.x, boxMin.y, boxMax.y, boxMin.z, boxMax.z, p, hit->t, &tMax);
    mask &= tMin <= tMax * SLAB_GROWTH;
    if (!ANY_LANE(mask))
        return;
    tMin = select((LaneFloat)(FAR_AWAY), tMin, mask);
    tMax = select((LaneFloat)(0.0f), tMax, mask);

    // A triangle straddling a split is listed in every cell it reaches
    Mailboxes tested;
    EmptyMailboxes(&tested);

    int stackNodes[TRAVERSAL_STACK_SIZE];
    LaneFloat stackMin[TRAVERSAL_STACK_SIZE]; // empty spans for lanes that do not cross the cell
    LaneFloat stackMax[TRAVERSAL_STACK_SIZE];
    int depth = 0;
    uint slot = 0;
    for (;;)
    {
        const uint flags = nodes[2 * slot + 1];
        const uint axis = flags & 3u;
        bool descend = false;
        if (axis == KD_LEAF_AXIS)
        {
            // Leaf: the one place where triangles are tested
            const int first = (int)nodes[2 * slot];
            IntersectEntriesOnce(&search, first, first + (int)(flags >> 2), p, hit, tMin <= tMax * SLAB_GROWTH,
                                 anyHit, &tested);
        }
        else
        {
            COUNT_WORK(hit, nodesEntered, tMin <= tMax * SLAB_GROWTH);
            const float split = ((__global const float*)nodes)[2 * slot];
            const LaneFloat origin = KD_AXIS_LANES(p->ox, axis);
            const LaneFloat direction = KD_AXIS_LANES(p->dx, axis);
            const LaneFloat inverse = KD_AXIS_LANES(p->ix, axis);
            // Each ray starts on its own side of the plane (below when on it
            // and heading down or along it) and crosses it at tPlane, unless
            // the plane lies behind it
            const LaneInt belowNear = (origin < split) | ((origin == split) & (direction <= 0.0f));
            const LaneFloat tPlane = (split - origin) * inverse;
            const LaneFloat crossing = select((LaneFloat)(FAR_AWAY), tPlane, tPlane > 0.0f);
            const LaneFloat nearEnd = LANE_MIN(tMax, crossing);
            const LaneFloat farStart = LANE_MAX(tMin, crossing);
            const LaneFloat belowMin = select(farStart, tMin, belowNear);
            const LaneFloat belowMax = select(tMax, nearEnd, belowNear);
            const LaneFloat aboveMin = select(tMin, farStart, belowNear);
            const LaneFloat aboveMax = select(nearEnd, tMax, belowNear);
            // (a cell a ray only touches is still entered, as with boxes)
            const bool anyBelow = ANY_LANE(belowMin <= belowMax * SLAB_GROWTH);
            const bool anyAbove = ANY_LANE(aboveMin <= aboveMax * SLAB_GROWTH);
            const uint below = slot + 1, above = flags >> 2;
            if (anyBelow || anyAbove)
            {
                descend = true;
                const bool belowFirst = anyBelow && (!anyAbove || FIRST_LANE(belowNear) != 0);
                if (anyBelow && anyAbove)
                {
                    // Both sides: the packet's near one now, the far one later
                    stackNodes[depth] = (int)(belowFirst ? above : below);
                    stackMin[depth] = belowFirst ? aboveMin : belowMin;
                    stackMax[depth] = belowFirst ? aboveMax : belowMax;
                    ++depth;
                }
                slot = belowFirst ? below : above;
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
            found = ANY_LANE(tMin <= tMax * SLAB_GROWTH);
            slot = (uint)stackNodes[depth];
        }
        if (!found)
            return;
    }
}
