// The four-wide BVH walk's steps (the nodes are WideBVHNode records, which
// the BVH kinds derive from their binary trees, each tree's wide root at the
// binary root's slot), and the walk through the triangles' trees.

// Entries of the wide walk's stack: three times TRAVERSAL_STACK_SIZE, since a
// wide node pushes up to three pending children and lies at least one binary
// level below its wide parent (kWideTraversalStackSize in
// Lumivex/Trace/TraceLimits.h).
#define WIDE_STACK_SIZE 192

// The slab test of child i (count < 0: no child) for the lanes of mask; if
// some lane reaches it, the child joins order, sorted by key: where the
// packet's first ray enters (ordering by the boxes' centres measured slower).
__attribute__((always_inline)) void ReachWideChild(int i, float minX, float maxX, float minY, float maxY, float minZ,
                                                   float maxZ, int count, const Packet* p, LaneFloat closest,
                                                   LaneInt mask, LaneFloat* enter, LaneInt* reach, int* order,
                                                   float* key, int* reachedCount)
{
    if (count < 0)
        return;
    enter[i] = ChildEntry(minX, maxX, minY, maxY, minZ, maxZ, p, closest, mask, &reach[i]);
    if (!ANY_LANE(reach[i]))
        return;
    const float k = enter[i].s0;
    int at = (*reachedCount)++;
    for (; at > 0 && key[at - 1] > k; --at)
    {
        key[at] = key[at - 1];
        order[at] = order[at - 1];
    }
    key[at] = k;
    order[at] = i;
}

// One step down from a wide node for the lanes of *mask: the nearest child
// some lane reaches becomes *first and *count (a node's slot and 0, or a
// leaf's entries) with its lanes in *mask, and the others reached are
// pushed, farthest deepest, with their lanes' entry distances. False when no
// lane reaches any child.
__attribute__((always_inline)) bool EnterWideChildren(__global const WideBVHNode* node, const Packet* p,
                                                      LaneFloat closest, LaneInt* mask, int* stackFirst,
                                                      int* stackCount, LaneFloat* stackEnter, int* depth, int* first,
                                                      int* count)
{
    const float4 minX = node->minX, maxX = node->maxX, minY = node->minY, maxY = node->maxY;
    const float4 minZ = node->minZ, maxZ = node->maxZ;
    const int4 child = node->child, counts = node->count;
    // Reached children, sorted by where the first ray enters them
    int order[4], reachedCount = 0;
    float key[4];
    LaneFloat enter[4];
    LaneInt reach[4];
    ReachWideChild(0, minX.x, maxX.x, minY.x, maxY.x, minZ.x, maxZ.x, counts.x, p, closest, *mask, enter, reach,
                   order, key, &reachedCount);
    ReachWideChild(1, minX.y, maxX.y, minY.y, maxY.y, minZ.y, maxZ.y, counts.y, p, closest, *mask, enter, reach,
                   order, key, &reachedCount);
    ReachWideChild(2, minX.z, maxX.z, minY.z, maxY.z, minZ.z, maxZ.z, counts.z, p, closest, *mask, enter, reach,
                   order, key, &reachedCount);
    ReachWideChild(3, minX.w, maxX.w, minY.w, maxY.w, minZ.w, maxZ.w, counts.w, p, closest, *mask, enter, reach,
                   order, key, &reachedCount);
    if (reachedCount == 0)
        return false;
    const int firsts[4] = {child.x, child.y, child.z, child.w};
    const int countsOf[4] = {counts.x, counts.y, counts.z, counts.w};
    for (int k = reachedCount - 1; k > 0; --k)
    {
        const int i = order[k];
        stackFirst[*depth] = firsts[i];
        stackCount[*depth] = countsOf[i];
        stackEnter[*depth] = select((LaneFloat)(FAR_AWAY), enter[i], reach[i]);
        ++*depth;
    }
    const int nearest = order[0];
    *first = firsts[nearest];
    *count = countsOf[nearest];
    *mask = reach[nearest];
    return true;
}

// The nearest pending child that some lane still reaches before its closest
// hit (*mask: those lanes) into *first and *count; false when none is left.
__attribute__((always_inline)) bool PopWidePending(const int* stackFirst, const int* stackCount,
                                                   const LaneFloat* stackEnter, int* depth, LaneFloat closest,
                                                   LaneInt* mask, int* first, int* count)
{
    while (*depth > 0)
    {
        --*depth;
        const LaneInt pending = stackEnter[*depth] <= closest;
        if (ANY_LANE(pending))
        {
            *mask = pending;
            *first = stackFirst[*depth];
            *count = stackCount[*depth];
            return true;
        }
    }
    return false;
}


// The walk through a tree of triangles: the kinds' node trees, and the BVH
// kind's only tree.
#define WIDE_WALK TraverseWideBVH
#define WIDE_LEAF IntersectLeafEntries
#include "WideWalk.cl"
