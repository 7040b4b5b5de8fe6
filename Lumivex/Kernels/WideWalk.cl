// The wide-tree walk: one body for every kind of leaf, included once per leaf
// after defining
//   WIDE_WALK  the name of the walk
//   WIDE_LEAF  the function that searches a leaf child, called as
//              WIDE_LEAF(&search, first, count, p, hit, hitInstance, mask, anyHit)
//              for its index entries [first, first + count)
// and, if a root whose only child is a leaf is to start at that leaf,
//   WIDE_LONE_LEAF_FIRST
// The walk gives the packet's lanes in mask their closest hits (with anyHit,
// a lane stops at its first) through the wide tree whose root is at slot
// root of the records' wide nodes. Children are visited nearest first
// (EnterWideChildren); a pending child is dropped for the lanes whose closest
// hit is nearer than where they enter it.
KEEP_APART void WIDE_WALK(const SearchRecords* records, int root, const Packet* p, PacketHit* hit,
                          LaneInt* hitInstance, LaneInt mask, int anyHit)
{
    // A copy the walk's own stores cannot alias, so that its fields stay in registers
    const SearchRecords search = *records;
    int stackFirst[WIDE_STACK_SIZE], stackCount[WIDE_STACK_SIZE];
    LaneFloat stackEnter[WIDE_STACK_SIZE]; // FAR_AWAY for lanes that do not reach the child
    int depth = 0;
    int first = root, count = 0; // the child visited: a node's slot (count 0) or a leaf's entries
#ifdef WIDE_LONE_LEAF_FIRST
    const int4 rootCounts = search.wideNodes[root].count;
    if (rootCounts.x > 0 && rootCounts.y < 0 && rootCounts.z < 0 && rootCounts.w < 0)
    {
        first = search.wideNodes[root].child.x;
        count = rootCounts.x;
    }
#endif
    for (;;)
    {
        if (count > 0)
            WIDE_LEAF(&search, first, count, p, hit, hitInstance, mask, anyHit);
        else
        {
            COUNT_WORK(hit, nodesEntered, mask);
            if (EnterWideChildren(search.wideNodes + first, p, hit->t, &mask, stackFirst, stackCount, stackEnter,
                                  &depth, &first, &count))
                continue;
        }
        if (!PopWidePending(stackFirst, stackCount, stackEnter, &depth, hit->t, &mask, &first, &count))
            return;
    }
}

#undef WIDE_WALK
#undef WIDE_LEAF
#undef WIDE_LONE_LEAF_FIRST
