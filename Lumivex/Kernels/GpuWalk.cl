// The GPU shape's wide-tree walk (GpuNodes.cl): one body for every kind of
// leaf, included once per leaf after defining WIDE_WALK and WIDE_LEAF as for
// the CPU shape's walk (WideWalk.cl), with the same signature, so that the
// searches and launches call either shape's walk alike, and
//   WIDE_PARENTS_KEPT  1: the walk keeps the slots of the two nodes above it
//                      in registers; 0: it finds every parent again from the
//                      trail (for a small tree walked around another walk,
//                      whose registers are better spent there)
// p is one ray and mask its one lane.
void WIDE_WALK(const SearchRecords* records, int root, const Packet* p, PacketHit* hit, LaneInt* hitInstance,
               LaneInt mask, int anyHit)
{
    if (!ANY_LANE(mask))
        return;
    __global const WideBVHNode* nodes = records->wideNodes;
    int slot = root, level = 0;
    int done = -1;          // the child of the node at slot last finished; -1 on entering it
    uint4 trail = (uint4)0; // the child taken at each level above
    int2 above = (int2)(-1); // slots of the nodes one and two levels up; -1: found again from the trail
    for (;;)
    {
        __global const WideBVHNode* node = nodes + slot;
        if (done < 0)
            COUNT_WORK(hit, nodesEntered, mask);
        int reached;
        const float4 enter = WideChildEntries(node, p, hit->t, &reached);
        const int next = NextWideChild(enter, reached, done);
        if (next >= 0)
        {
            const int first = IntComponent(node->child, next), count = IntComponent(node->count, next);
            if (count > 0)
            {
                WIDE_LEAF(records, first, count, p, hit, hitInstance, mask, anyHit);
                if (anyHit && hit->triangle >= 0)
                    return;
                done = next;
            }
            else
            {
                trail = WithTrailChild(trail, level, next);
#if WIDE_PARENTS_KEPT
                above = (int2)(slot, above.x);
#endif
                slot = first;
                ++level;
                done = -1;
            }
            continue;
        }
        // Every child done: up to the parent, after the child taken there
        if (level == 0)
            return;
        --level;
        done = TrailChild(trail, level);
#if WIDE_PARENTS_KEPT
        slot = above.x;
        above = (int2)(above.y, -1);
#else
        slot = -1;
#endif
        if (slot < 0)
            slot = FollowTrail(nodes, root, trail, level, &above);
    }
}

#undef WIDE_WALK
#undef WIDE_LEAF
#undef WIDE_PARENTS_KEPT
