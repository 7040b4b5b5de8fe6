// The GPU shape's KD-tree walk ("TraceSpatial", "QuerySpatial";
// LUMIVEX_GPU_SHAPE), in place of KDTree.cl: one ray, no stack. It visits the
// same cells in the same order with the same spans as the CPU shape's walk
// (KDTree.cl, whose arithmetic it repeats), so both find the same hits, cells
// the ray only touches at a split plane included.
//
// In place of the stack, two bits a level of the path from the root: the
// side taken there, and whether the other side is still to visit. To visit
// it, the walk goes down the path again from the root, repeating each
// node's split of the span; the spans found again are at most wider than the
// ones the stack would have kept, by closest hits found since, and both are
// cut to the closest hit on taking the pending side, where they become equal
// (only min and max make them).

// A path of 64 levels: the host refuses deeper trees.
#if TRAVERSAL_STACK_SIZE > 64
#error the GPU shape's KD-tree walk holds a path of at most 64 levels
#endif

// The span [*tMin, *tMax] of the ray inside one side of an interior node
// (side 0: below the split, at slot + 1; 1: above), and whether that side
// is the one the ray starts in; as KDTree.cl splits it.
void KDSideSpan(uint2 node, const Packet* p, int side, float* tMin, float* tMax, bool* nearSide)
{
    const uint axis = node.y & 3u;
    const float split = as_float(node.x);
    const float origin = axis == 0 ? p->ox : (axis == 1 ? p->oy : p->oz);
    const float direction = axis == 0 ? p->dx : (axis == 1 ? p->dy : p->dz);
    const float inverse = axis == 0 ? p->ix : (axis == 1 ? p->iy : p->iz);
    const bool belowNear = (origin < split) || ((origin == split) && (direction <= 0.0f));
    const float tPlane = (split - origin) * inverse;
    const float crossing = tPlane > 0.0f ? tPlane : FAR_AWAY;
    const bool near = (side == 0) == belowNear;
    const float start = *tMin, end = *tMax;
    *tMin = near ? start : LANE_MAX(start, crossing);
    *tMax = near ? LANE_MIN(end, crossing) : end;
    *nearSide = near;
}

// The triangles of index entries [first, end); a triangle listed in several
// cells is tested again unless it is among the last four tested, which
// changes no hit (a triangle's test gives the same distance each time, and
// a hit is taken only if strictly closer).
__attribute__((always_inline)) void IntersectCellEntries(const SearchRecords* records, int first, int end,
                                                         const Packet* p, PacketHit* hit, int anyHit, int4* lastTested)
{
    COUNT_WORK(hit, leavesEntered, 1);
    for (int entry = first; entry < end; ++entry)
    {
        const int triangle = records->indices[entry];
        if (any(*lastTested == (int4)(triangle)))
            continue;
        IntersectTriangle(records, triangle, p, hit, 1);
        *lastTested = (int4)(triangle, (*lastTested).xyz);
    }
    if (anyHit && hit->triangle >= 0)
        hit->t = ANY_HIT_DONE;
}

void TraverseKDTree(const SearchRecords* records, const Packet* p, PacketHit* hit, LaneInt mask, int anyHit)
{
    const SearchRecords search = *records;
    // Each KDNode read as one uint2 (x: splitOrFirst, y: flags), as KDTree.cl does
    __global const uint2* nodes = (__global const uint2*)search.kdNodes;
    const float4 boxMin = search.boxMin, boxMax = search.boxMax;
    float rootMax;
    const float rootMin = BoxSpan(boxMin.x, boxMax.x, boxMin.y, boxMax.y, boxMin.z, boxMax.z, p, hit->t, &rootMax);
    if (!mask || !(rootMin <= rootMax * SLAB_GROWTH))
        return;

    int4 lastTested = (int4)(-1);
    ulong taken = 0;   // bit l: the side taken at level l (1: above)
    ulong pending = 0; // bit l: the other side at level l is still to visit
    float tMin = rootMin, tMax = rootMax;
    uint slot = 0;
    int level = 0;
    for (;;)
    {
        const uint2 node = nodes[slot];
        if ((node.y & 3u) == KD_LEAF_AXIS)
        {
            const int first = (int)node.x;
            IntersectCellEntries(&search, first, first + (int)(node.y >> 2), p, hit, anyHit, &lastTested);
        }
        else
        {
            COUNT_WORK(hit, nodesEntered, 1);
            float belowMin = tMin, belowMax = tMax, aboveMin = tMin, aboveMax = tMax;
            bool belowNear, aboveNear;
            KDSideSpan(node, p, 0, &belowMin, &belowMax, &belowNear);
            KDSideSpan(node, p, 1, &aboveMin, &aboveMax, &aboveNear);
            const bool anyBelow = belowMin <= belowMax * SLAB_GROWTH;
            const bool anyAbove = aboveMin <= aboveMax * SLAB_GROWTH;
            if (anyBelow || anyAbove)
            {
                const bool belowFirst = anyBelow && (!anyAbove || belowNear);
                const ulong bit = (ulong)1 << level;
                taken = belowFirst ? taken & ~bit : taken | bit;
                pending = anyBelow && anyAbove ? pending | bit : pending;
                slot = belowFirst ? slot + 1 : node.y >> 2;
                tMin = belowFirst ? belowMin : aboveMin;
                tMax = belowFirst ? belowMax : aboveMax;
                ++level;
                continue;
            }
        }
        // The deepest pending side whose span does not start past the closest hit
        bool found = false;
        while (!found && pending != 0)
        {
            const int target = 63 - (int)clz(pending);
            const ulong bit = (ulong)1 << target;
            pending &= ~bit;
            taken ^= bit;
            tMin = rootMin;
            tMax = rootMax;
            slot = 0;
            for (int l = 0; l <= target; ++l)
            {
                const uint2 step = nodes[slot];
                const int side = (int)((taken >> l) & 1);
                bool nearSide;
                KDSideSpan(step, p, side, &tMin, &tMax, &nearSide);
                slot = side == 0 ? slot + 1 : step.y >> 2;
            }
            tMax = LANE_MIN(tMax, hit->t);
            found = tMin <= tMax * SLAB_GROWTH;
            level = target + 1;
        }
        if (!found)
            return;
    }
}
