// What a work-item of each kernel does: the packets of its tile (2-D
// launches) or of its run of consecutive rays (1-D launches), each loaded,
// searched as its kind searches, and shaded into pixels or written out as
// query hits. kind is a constant in every kernel, and these functions are
// inlined, so each kernel keeps only its own search and output (the kinds'
// constants, SEARCH_*, are in SearchRecords.cl).

__attribute__((always_inline)) void SearchPacket(int kind, const SearchRecords* records, const Packet* p,
                                                 PacketHit* hit, LaneInt* hitInstance, LaneInt mask, int anyHit)
{
    if (kind == SEARCH_EVERY_TRIANGLE)
        IntersectAllTriangles(records, p, hit, mask, anyHit);
    else if (kind == SEARCH_KD_TREE)
        TraverseKDTree(records, p, hit, mask, anyHit);
    else if (kind == SEARCH_WIDE_BVH)
        TraverseWideBVH(records, 0, p, hit, hitInstance, mask, anyHit);
    else
        TraverseTwoLevels(records, 0, p, hit, hitInstance, mask, anyHit);
}

// The statistics build's pixels: each ray's work counts (Packets.cl) in
// place of its colour.
void WriteWorkCounts(__global float4* pixels, LaneInt pixelLanes, const PacketHit* hit)
{
#ifdef LUMIVEX_STATISTICS
    int pixel[PACKET_LANES];
    float nodes[PACKET_LANES], leaves[PACKET_LANES], tests[PACKET_LANES];
    STORE_LANES(pixelLanes, pixel);
    STORE_LANES(CONVERT_LANE_FLOAT(hit->nodesEntered), nodes);
    STORE_LANES(CONVERT_LANE_FLOAT(hit->leavesEntered), leaves);
    STORE_LANES(CONVERT_LANE_FLOAT(hit->trianglesTested), tests);
    for (int lane = 0; lane < PACKET_LANES; ++lane)
        if (pixel[lane] >= 0)
            pixels[pixel[lane]] = (float4)(nodes[lane], leaves[lane], tests[lane], 1.0f);
#endif
}

// One packet, lanes: the rays' indices (-1: no ray), fallback: any ray of
// the launch. Query kernels pass hits (and no pixels), trace kernels pixels.
__attribute__((always_inline)) void TracePacket(int kind, const SearchRecords* records, const ShadingRecords* shading,
                                                __global const Ray* rays, LaneInt lanes, int fallback, int anyHit,
                                                __global float4* pixels, __global QueryHitRecord* hits)
{
    Packet packet;
    PacketHit hit;
    LoadPacket(rays, lanes, fallback, &packet, &hit);
    LaneInt hitInstance = (LaneInt)(-1);
    SearchPacket(kind, records, &packet, &hit, &hitInstance, lanes >= 0, anyHit);
    if (hits)
        WriteQueryHits(hits, lanes, &hit, hitInstance);
#ifdef LUMIVEX_STATISTICS
    else
        WriteWorkCounts(pixels, lanes, &hit);
#else
    else if (kind == SEARCH_TWO_LEVELS)
        ShadeTwoLevelHits(*shading, records, rays, pixels, &packet, lanes, &hit, hitInstance);
    else
        ShadeFaceWhite(kind, records, rays, pixels, &packet, lanes, &hit);
#endif
}

// Asks for the rays of the tile right of this one, which the device's next
// work-item traces: the ray buffer is far larger than the cache, so a
// packet's loads missed lane after lane (a tenth of a close view's time), and
// a tile's search is long enough for the lines to arrive.
__attribute__((always_inline)) void FetchNextTileRays(__global const Ray* rays, int2 tile, int2 dimensions)
{
    const int x = tile.x + TILE_WIDTH;
    if (x + TILE_WIDTH > dimensions.x)
        return;
    for (int row = 0; row < TILE_HEIGHT && tile.y + row < dimensions.y; ++row)
        for (int column = 0; column < TILE_WIDTH; ++column)
            PREFETCH_LINE(&rays[(tile.y + row) * dimensions.x + x + column]);
}

// The 2-D trace kernels' work-item: a TILE_WIDTH x TILE_HEIGHT tile of pixels.
__attribute__((always_inline)) void TraceTile(int kind, const SearchRecords* records, const ShadingRecords* shading,
                                              __global const Ray* rays, __global float4* pixels, int2 dimensions)
{
    const int2 tile = TileOrigin(dimensions);
    if (tile.x < 0)
        return;
    FetchNextTileRays(rays, tile, dimensions);
    for (int part = 0; part < PACKETS_PER_TILE; ++part)
        TracePacket(kind, records, shading, rays, TilePixels(tile, part, dimensions), tile.y * dimensions.x + tile.x,
                    0, pixels, 0);
}

// The 1-D kernels' work-item: TILE_WIDTH * TILE_HEIGHT consecutive rays,
// shaded into pixels or written to hits.
__attribute__((always_inline)) void TraceConsecutive(int kind, const SearchRecords* records,
                                                     __global const Ray* rays, int raysCount, int anyHit,
                                                     __global float4* pixels, __global QueryHitRecord* hits)
{
    const int first = (int)get_global_id(0) * TILE_WIDTH * TILE_HEIGHT;
    if (first >= raysCount)
        return;
    for (int part = 0; part < PACKETS_PER_TILE; ++part)
        TracePacket(kind, records, 0, rays, ConsecutiveLanes(first, part, raysCount), first, anyHit, pixels, hits);
}
