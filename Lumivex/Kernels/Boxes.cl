// What every hierarchy walk shares: its stack's size, its frame of its own,
// and the slab test of a box. Every walk keeps an explicit per-work-item
// stack and visits the packet's nearer child first. A child is entered when
// any lane of the packet reaches it, with the lanes that do; a pending child
// is dropped for every lane whose closest hit is nearer than the child's
// entry.

// Entries of the traversal stack; the host refuses deeper trees
// (kTraversalStackSize in Lumivex/Trace/TraceLimits.h).
#define TRAVERSAL_STACK_SIZE 64

// Traversals keep their stacks (4 KB and more with a vector of entry distances
// per entry) in a frame of their own: PoCL gives every private array of a
// kernel's body one copy per work-item of the work-group, which with a large
// group overflowed the worker thread's stack.
// The GPU shape (one ray, no arrays) inlines everything: a call would pass
// its ray and hit through memory.
#if defined(__has_attribute) && !defined(LUMIVEX_GPU_SHAPE)
#if __has_attribute(noinline)
#define KEEP_APART __attribute__((noinline))
#endif
#endif
#ifndef KEEP_APART
#define KEEP_APART
#endif

// Slab distances are computed as (bound - origin) / direction, each rounded
// only relative to itself, and a box's exit is pushed out by more than their
// rounding (and that of a reciprocal computed under relaxed math): a ray that
// touches a box, along a face or through a corner where the triangles inside
// meet their neighbours, always enters it.
#define SLAB_GROWTH 1.0000038f // 1 + 2^-18

// Each lane's span inside a box, from its near distance to at most closest:
// returns where the ray enters it and sets *exit; the span is empty unless
// enter <= exit * SLAB_GROWTH.
LaneFloat BoxSpan(float minX, float maxX, float minY, float maxY, float minZ, float maxZ, const Packet* p,
                  LaneFloat closest, LaneFloat* exit)
{
    const LaneFloat x0 = (minX - p->ox) * p->ix, x1 = (maxX - p->ox) * p->ix;
    const LaneFloat y0 = (minY - p->oy) * p->iy, y1 = (maxY - p->oy) * p->iy;
    const LaneFloat z0 = (minZ - p->oz) * p->iz, z1 = (maxZ - p->oz) * p->iz;
    *exit = LANE_MIN(LANE_MIN(LANE_MAX(x0, x1), LANE_MAX(y0, y1)), LANE_MIN(LANE_MAX(z0, z1), closest));
    return LANE_MAX(LANE_MAX(LANE_MIN(x0, x1), LANE_MIN(y0, y1)), LANE_MAX(LANE_MIN(z0, z1), p->near));
}

// Slab test of one child box for every lane: the entry distance, and in *reached
// the lanes of mask whose span inside the box is not empty and starts before
// their closest hit.
LaneFloat ChildEntry(float minX, float maxX, float minY, float maxY, float minZ, float maxZ, const Packet* p,
                     LaneFloat closest, LaneInt mask, LaneInt* reached)
{
    LaneFloat exit;
    const LaneFloat enter = BoxSpan(minX, maxX, minY, maxY, minZ, maxZ, p, closest, &exit);
    *reached = mask & (enter <= exit * SLAB_GROWTH);
    return enter;
}

