// Two-level traversal ("TraceMultiLevel", "QueryMultiLevel"): the top-level
// tree over the instances' world boxes, whose leaves name instances by index
// entry, and below each instance its node's tree, walked in node space. Both
// levels are wide trees among the aggregate's derived records, the top
// level's root at slot 0; the top level's leaves are the one place where
// instances are entered.

// The anyHit value of shadow searches (Lighting.cl): stop at the first hit,
// as any nonzero anyHit does, and pass through emissive instances, which
// glow rather than block light.
#define SHADOW_SEARCH 2

// The world packet carried into an instance's node space by its world-to-node
// matrix. Directions are not renormalised, so t keeps measuring along the
// world rays and hits in different instances compare directly.
void IntoInstance(__global const InstanceRecord* instance, const Packet* world, Packet* carried)
{
    const float4 g0 = instance->worldToNode[0], g1 = instance->worldToNode[1];
    const float4 g2 = instance->worldToNode[2], g3 = instance->worldToNode[3];
    carried->ox = world->ox * g0.x + world->oy * g1.x + world->oz * g2.x + g3.x;
    carried->oy = world->ox * g0.y + world->oy * g1.y + world->oz * g2.y + g3.y;
    carried->oz = world->ox * g0.z + world->oy * g1.z + world->oz * g2.z + g3.z;
    carried->dx = world->dx * g0.x + world->dy * g1.x + world->dz * g2.x;
    carried->dy = world->dx * g0.y + world->dy * g1.y + world->dz * g2.y;
    carried->dz = world->dx * g0.z + world->dy * g1.z + world->dz * g2.z;
    carried->near = world->near;
    PrepareDirections(carried);
}

// Whether the instance leaves its node where it is (the level of a game, a
// scene of one node): its node space is world space, and carrying the packet
// there would give back the same rays, bit for bit, at the cost of a matrix
// product and the directions' reciprocals. The GPU shape always carries its
// ray: a walk given either of two rays would keep both in memory.
bool StaysInPlace(__global const InstanceRecord* instance)
{
#ifdef LUMIVEX_GPU_SHAPE
    return false;
#else
    const float4 g0 = instance->worldToNode[0], g1 = instance->worldToNode[1];
    const float4 g2 = instance->worldToNode[2], g3 = instance->worldToNode[3];
    return all((g0 == (float4)(1.0f, 0.0f, 0.0f, 0.0f)) & (g1 == (float4)(0.0f, 1.0f, 0.0f, 0.0f)) &
               (g2 == (float4)(0.0f, 0.0f, 1.0f, 0.0f)) & (g3 == (float4)(0.0f, 0.0f, 0.0f, 1.0f)));
#endif
}

// The walk through an instance's node tree: the GPU shape's keeps no
// parents in registers (GpuNodes.cl).
#ifdef LUMIVEX_GPU_SHAPE
#define INSTANCE_WALK TraverseInstanceNodes
#else
#define INSTANCE_WALK TraverseWideBVH
#endif

// Closest hits among the instances of a top-level leaf, for the lanes of mask:
// each instance's node tree is traversed with the packet carried into node
// space. Records in *hitInstance the instance of every lane's closer hit. Its
// signature is the one the wide walk asks of a leaf (WideWalk.cl).
void TraceLeafInstances(const SearchRecords* records, int first, int count, const Packet* world, PacketHit* hit,
                        LaneInt* hitInstance, LaneInt mask, int anyHit)
{
    COUNT_WORK(hit, leavesEntered, mask);
    for (int entry = first; entry < first + count; ++entry)
    {
        const int instance = records->indices[entry];
        __global const InstanceRecord* record = records->instances + instance;
        const int root = record->rootSlot;
        if (root < 0)
            continue; // a node without triangles
        if (anyHit == SHADOW_SEARCH && record->emission > 0.0f)
            continue;
        Packet carried;
        const Packet* walked = world;
        if (!StaysInPlace(record))
        {
            IntoInstance(record, world, &carried);
            walked = &carried;
        }
        const LaneFloat before = hit->t;
        INSTANCE_WALK(records, root, walked, hit, hitInstance, mask, anyHit);
        *hitInstance = select(*hitInstance, (LaneInt)(instance), hit->t < before);
    }
}

// The walk through the top-level tree, whose leaves are instances.
#define WIDE_WALK TraverseTwoLevels
#define WIDE_LEAF TraceLeafInstances
// A top level whose root holds a single leaf (a scene of one node, or of a
// few) starts at that leaf: its box test culls nothing that the instances'
// own trees do not
#define WIDE_LONE_LEAF_FIRST 1
#ifdef LUMIVEX_GPU_SHAPE
#define WIDE_PARENTS_KEPT 0 // the top level is small; its registers serve the node trees' walk
#include "GpuWalk.cl"
#else
#include "WideWalk.cl"
#endif

