// The GPU shape's walk through the wide trees (LUMIVEX_GPU_SHAPE): one ray
// per work-item, no stack. A GPU runs its work-items in lock step and keeps
// each one's private arrays in slow scratch memory, so the walk keeps only a
// trail: the child it took at every level of its path, two bits a level.
//
// The walk visits a node's children nearest first, by where the ray enters
// them (ties by child number). That order depends on the ray alone, so the
// children still pending at a node are exactly those after the child just
// finished that the ray still reaches before its closest hit: after a child,
// the walk tests the node's boxes again and takes the next one. Going up
// needs the parent's slot: the last two are kept in registers, and past them
// the slot is found again by following the trail down from the root.

// The trail holds 64 levels: a wide node lies at least one binary level
// below its parent, and the host refuses binary trees deeper than
// kTraversalStackSize (TRAVERSAL_STACK_SIZE) interior nodes.
#if TRAVERSAL_STACK_SIZE > 64
#error the GPU shape's trail holds the path through at most 64 levels
#endif

// The child taken at `level` (two bits of the trail's 128).
int TrailChild(uint4 trail, int level)
{
    const int word = level >> 4;
    const uint bits = word == 0 ? trail.x : (word == 1 ? trail.y : (word == 2 ? trail.z : trail.w));
    return (int)((bits >> ((level & 15) * 2)) & 3u);
}

uint4 WithTrailChild(uint4 trail, int level, int child)
{
    const int word = level >> 4;
    const uint shift = (uint)(level & 15) * 2u;
    const uint keep = ~(3u << shift), set = (uint)child << shift;
    trail.x = word == 0 ? (trail.x & keep) | set : trail.x;
    trail.y = word == 1 ? (trail.y & keep) | set : trail.y;
    trail.z = word == 2 ? (trail.z & keep) | set : trail.z;
    trail.w = word == 3 ? (trail.w & keep) | set : trail.w;
    return trail;
}

// Component i (0..3) of a vector, without indexing a private copy of it.
float FloatComponent(float4 values, int i)
{
    return i == 0 ? values.x : (i == 1 ? values.y : (i == 2 ? values.z : values.w));
}

int IntComponent(int4 values, int i)
{
    return i == 0 ? values.x : (i == 1 ? values.y : (i == 2 ? values.z : values.w));
}

// Where the ray enters each child of a wide node (the slab test every walk
// shares), and in *reached a bit for each child (bit i: child i) that it
// reaches before closest.
float4 WideChildEntries(__global const WideBVHNode* node, const Packet* p, float closest, int* reached)
{
    const float4 minX = node->minX, maxX = node->maxX, minY = node->minY, maxY = node->maxY;
    const float4 minZ = node->minZ, maxZ = node->maxZ;
    const int4 counts = node->count;
    int r0, r1, r2, r3;
    const float e0 = ChildEntry(minX.x, maxX.x, minY.x, maxY.x, minZ.x, maxZ.x, p, closest, counts.x >= 0, &r0);
    const float e1 = ChildEntry(minX.y, maxX.y, minY.y, maxY.y, minZ.y, maxZ.y, p, closest, counts.y >= 0, &r1);
    const float e2 = ChildEntry(minX.z, maxX.z, minY.z, maxY.z, minZ.z, maxZ.z, p, closest, counts.z >= 0, &r2);
    const float e3 = ChildEntry(minX.w, maxX.w, minY.w, maxY.w, minZ.w, maxZ.w, p, closest, counts.w >= 0, &r3);
    *reached = (r0 != 0 ? 1 : 0) | (r1 != 0 ? 2 : 0) | (r2 != 0 ? 4 : 0) | (r3 != 0 ? 8 : 0);
    return (float4)(e0, e1, e2, e3);
}

// The child to visit after child `done` (-1: none yet): the first after it
// in the order by (entry, child number) among the reached ones; -1 if none.
int NextWideChild(float4 enter, int reached, int done)
{
    const float doneEnter = done >= 0 ? FloatComponent(enter, done) : -FAR_AWAY;
    int next = -1;
    float nextEnter = FAR_AWAY;
    for (int i = 0; i < 4; ++i)
    {
        const float e = FloatComponent(enter, i);
        const bool after = e > doneEnter || (e == doneEnter && i > done);
        if ((reached & (1 << i)) != 0 && after && (next < 0 || e < nextEnter))
        {
            next = i;
            nextEnter = e;
        }
    }
    return next;
}

// The slot of the node at `level` on the trail's path from root, with the
// slots of the (up to) two nodes above it in *above.
int FollowTrail(__global const WideBVHNode* nodes, int root, uint4 trail, int level, int2* above)
{
    int slot = root;
    int2 up = (int2)(-1);
    for (int l = 0; l < level; ++l)
    {
        up = (int2)(slot, up.x);
        slot = IntComponent(nodes[slot].child, TrailChild(trail, l));
    }
    *above = up;
    return slot;
}

// The walk through a tree of triangles: the kinds' node trees, and the BVH
// kind's only tree.
#define WIDE_WALK TraverseWideBVH
#define WIDE_LEAF IntersectLeafEntries
#define WIDE_PARENTS_KEPT 1
#include "GpuWalk.cl"

// The walk through an instance's node tree (TwoLevel.cl): the parents found
// again from the trail, the registers kept for the top level's walk around it.
#define WIDE_WALK TraverseInstanceNodes
#define WIDE_LEAF IntersectLeafEntries
#define WIDE_PARENTS_KEPT 0
#include "GpuWalk.cl"
