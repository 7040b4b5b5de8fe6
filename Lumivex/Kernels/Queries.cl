// Ray queries: the caller's own rays (Ray records, differentials unused)
// traced through an aggregate, one QueryHitRecord per ray. With anyHit each
// ray stops at the first hit it finds, whose distance is then not the
// closest. 1-D launches, one work-item per TILE_WIDTH * TILE_HEIGHT
// consecutive rays, traced as packets: rays next to each other in the array
// that go the same way share the traversal.

// The hits of the lanes with a ray, two float4 stores a record; instance is
// -1 for a miss. The statistics build puts each lane's work counts in the
// record's unused words.
void WriteQueryHits(__global QueryHitRecord* hits, LaneInt rayLanes, const PacketHit* hit, LaneInt hitInstance)
{
    int ray[PACKET_LANES], triangle[PACKET_LANES], instance[PACKET_LANES];
    float t[PACKET_LANES], u[PACKET_LANES], v[PACKET_LANES];
    STORE_LANES(rayLanes, ray);
    STORE_LANES(hit->triangle, triangle);
    STORE_LANES(select((LaneInt)(-1), hitInstance, hit->triangle >= 0), instance);
    STORE_LANES(hit->t, t);
    STORE_LANES(hit->u, u);
    STORE_LANES(hit->v, v);
#ifdef LUMIVEX_STATISTICS
    int nodes[PACKET_LANES], leaves[PACKET_LANES], tests[PACKET_LANES];
    STORE_LANES(hit->nodesEntered, nodes);
    STORE_LANES(hit->leavesEntered, leaves);
    STORE_LANES(hit->trianglesTested, tests);
#endif
    for (int lane = 0; lane < PACKET_LANES; ++lane)
        if (ray[lane] >= 0)
        {
            __global float4* record = (__global float4*)(hits + ray[lane]);
            record[0] = (float4)(t[lane], u[lane], v[lane], as_float(triangle[lane]));
#ifdef LUMIVEX_STATISTICS
            record[1] = (float4)(as_float(instance[lane]), as_float(nodes[lane]), as_float(leaves[lane]),
                                 as_float(tests[lane]));
#else
            record[1] = (float4)(as_float(instance[lane]), 0.0f, 0.0f, 0.0f);
#endif
        }
}
