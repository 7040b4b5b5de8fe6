// Packets: the rays of neighbouring pixels (or of consecutive query rays)
// traced together, one ray per vector lane, so that one node fetch and one
// triangle fetch serve all of them. The CPU device vectorises only inside a
// work-item, so this is the only SIMD a trace gets there.

// Packet shape. A work-item of the 2-D kernels traces a TILE_WIDTH x
// TILE_HEIGHT tile of pixels (the host launches one work-item per tile:
// kTraceTileWidth/kTraceTileHeight in Lumivex/Trace/TraceLimits.h);
// "TraceNaive" traces TILE_WIDTH * TILE_HEIGHT consecutive pixels per
// work-item.
//
// Measured on this AVX-512 CPU device (a stand-alone packet kernel over the
// benchmark's scenes): 4 x 4 pixels in float16 lanes traced about twice as
// fast as float4 lanes and 1.4x as fast as 4 x 2 in float8. A
// device without 512-bit vectors gets float8 lanes and traces a tile as two
// 4 x 2 halves: float16 arithmetic is legal everywhere, but split into narrow
// registers it spills the traversal state. Either width gives the same hits.
#define TILE_WIDTH 4
#define TILE_HEIGHT 4

// The GPU shape (LUMIVEX_GPU_SHAPE, GpuLaunches.cl) traces one ray per
// work-item: a "packet" of one lane, whose lane types are scalars, so that
// the triangle test, the slab test and the shading serve both shapes.
#if defined(LUMIVEX_GPU_SHAPE)
#undef PACKET_LANES
#define PACKET_LANES 1
#endif
#ifndef PACKET_LANES
#if defined(__AVX512F__)
#define PACKET_LANES 16
#else
#define PACKET_LANES 8
#endif
#endif
#if PACKET_LANES == 16
typedef float16 LaneFloat;
typedef int16 LaneInt;
#define LANE_INDICES ((LaneInt)(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15))
#define LOAD_LANES(pointer) vload16(0, pointer)
#define STORE_LANES(value, pointer) vstore16(value, 0, pointer)
#define AS_LANE_INT(value) as_int16(value)
#define CONVERT_LANE_INT(value) convert_int16(value)
#define CONVERT_LANE_FLOAT(value) convert_float16(value)
#elif PACKET_LANES == 8
typedef float8 LaneFloat;
typedef int8 LaneInt;
#define LANE_INDICES ((LaneInt)(0, 1, 2, 3, 4, 5, 6, 7))
#define LOAD_LANES(pointer) vload8(0, pointer)
#define STORE_LANES(value, pointer) vstore8(value, 0, pointer)
#define AS_LANE_INT(value) as_int8(value)
#define CONVERT_LANE_INT(value) convert_int8(value)
#define CONVERT_LANE_FLOAT(value) convert_float8(value)
#elif PACKET_LANES == 1
typedef float LaneFloat;
typedef int LaneInt;
#define LANE_INDICES ((LaneInt)(0))
#define LOAD_LANES(pointer) ((pointer)[0])
#define STORE_LANES(value, pointer) ((pointer)[0] = (value))
#define AS_LANE_INT(value) as_int(value)
#define CONVERT_LANE_INT(value) convert_int(value)
#define CONVERT_LANE_FLOAT(value) convert_float(value)
#else
#error PACKET_LANES must be 16, 8 or 1
#endif
#define PACKETS_PER_TILE ((TILE_WIDTH * TILE_HEIGHT) / PACKET_LANES)

// A scalar comparison gives 1 where a vector one gives -1 in each lane: a
// lane mask of one lane is any value but 0. FIRST_LANE: the first ray's value.
#if PACKET_LANES == 1
#define ANY_LANE(mask) ((mask) != 0)
#define FIRST_LANE(value) (value)
#else
#define FIRST_LANE(value) ((value).s0)
#endif

// Whether any lane of a comparison mask is set. OpenCL's any() tests the sign
// bits, which PoCL compiles to a chain of shuffles; clang's reduction is one
// instruction sequence and 10-18% faster traces there, and with AVX-512 the
// sign bits gathered into a mask register (one instruction) gain another 3-4%
// over the reduction's shuffles. LUMIVEX_PORTABLE_ANY (prepended by the
// library, see KernelSourcePrelude.h) keeps any() for devices that cannot run
// the builtin's LLVM reduction, such as Oclgrind.
#if defined(__AVX512DQ__) && PACKET_LANES == 16 && !defined(LUMIVEX_PORTABLE_ANY)
#define ANY_LANE(mask) (__builtin_ia32_cvtd2mask512(mask) != 0)
#endif
#if defined(__has_builtin) && !defined(LUMIVEX_PORTABLE_ANY) && !defined(ANY_LANE)
#if __has_builtin(__builtin_reduce_or)
#define ANY_LANE(mask) (__builtin_reduce_or(mask) != 0)
#endif
#endif
#ifndef ANY_LANE
#define ANY_LANE(mask) any(mask)
#endif

// Word `word` of a field of a record in global memory (a float, or one of a
// float4's components), as GatherLanes takes its base: taken from the
// record's own declaration, so that no offset is written out by hand.
#define FIELD_WORD(field, word) ((__global const float*)&(field) + (word))

// Asks for the cache line holding address ahead of its use where the kernels
// are compiled for an x86 processor; nothing for the simulator and GPUs.
#if defined(__x86_64__) && !defined(LUMIVEX_PORTABLE_ANY)
#define PREFETCH_LINE(address) __builtin_prefetch(address)
#else
#define PREFETCH_LINE(address) ((void)(address))
#endif

// Each lane's float at byte (char*)base + 8 * index[lane], for the lanes of
// mask (0 elsewhere): one field of a record per lane, where the records'
// size is a multiple of 8 bytes and base points at the field of record 0.
// With AVX-512 one gather instruction; lane after lane, the scalar stores
// read back as a vector stalled the shading. The scale of 8 keeps the
// indices of 2^31 / 30 records of 240 bytes within an int.
#if defined(__AVX512F__) && PACKET_LANES == 16 && !defined(LUMIVEX_PORTABLE_ANY)
LaneFloat GatherLanes(__global const float* base, LaneInt index, LaneInt mask)
{
    return __builtin_ia32_gathersiv16sf((LaneFloat)(0.0f), (const void*)(size_t)base, index,
                                        __builtin_ia32_cvtd2mask512(mask), 8);
}
#else
LaneFloat GatherLanes(__global const float* base, LaneInt index, LaneInt mask)
{
    int at[PACKET_LANES], on[PACKET_LANES];
    float value[PACKET_LANES];
    STORE_LANES(index, at);
    STORE_LANES(mask, on);
    for (int lane = 0; lane < PACKET_LANES; ++lane)
        value[lane] = on[lane] ? *(__global const float*)((__global const char*)base + 8 * (size_t)at[lane]) : 0.0f;
    return LOAD_LANES(value);
}
#endif

// Larger than every distance a search can reach (the open far limit is 1e30):
// a lane whose entry distance is FAR_AWAY never enters anything. Finite, since
// the kernels are built assuming no infinities.
#define FAR_AWAY 3e38f

#define LANE_MIN(a, b) select((b), (a), (a) < (b))
#define LANE_MAX(a, b) select((b), (a), (a) > (b))

// Rays of a packet in vector form, one ray per lane, with the reciprocals of
// the direction for the slab tests and two axes across each ray for the edge
// test. Lanes without a pixel (past a ragged image edge) have near = FAR_AWAY:
// no box and no triangle accepts them.
typedef struct
{
    LaneFloat ox, oy, oz;
    LaneFloat dx, dy, dz;
    LaneFloat ix, iy, iz;
    LaneFloat near;
    LaneFloat ux, uy, uz; // across the ray: orthogonal to the direction
    LaneFloat vx, vy, vz; // direction x across
} Packet;

// Closest hits found so far, one per lane.
typedef struct
{
    LaneFloat t;        // ray parameter of the hit (distance along the unit direction)
    LaneInt triangle;   // scene triangle number, -1 while nothing was hit
    LaneFloat u, v;     // barycentric weights of p0 and p1 (p2 has 1 - u - v)
    LaneFloat px, py, pz; // the hit triangle's plane normal (row 2 of its transform, not unit)
#ifdef LUMIVEX_STATISTICS
    LaneInt nodesEntered;    // interior nodes (both levels) and KD-tree splits the lane was in a packet's mask for
    LaneInt leavesEntered;   // leaves (both levels) likewise
    LaneInt trianglesTested; // triangle tests asked for the lane
#endif
} PacketHit;

// The statistics build (LUMIVEX_STATISTICS, prepended by the library when
// work counts are asked for) counts per lane what a search does: a mask's
// lanes are -1, so subtracting it adds one to each (a one-lane mask counts
// when it is not 0).
#if defined(LUMIVEX_STATISTICS) && PACKET_LANES == 1
#define COUNT_WORK(hit, counter, lanes) ((hit)->counter += ((lanes) != 0))
#elif defined(LUMIVEX_STATISTICS)
#define COUNT_WORK(hit, counter, lanes) ((hit)->counter -= (lanes))
#else
#define COUNT_WORK(hit, counter, lanes)
#endif

// Reciprocal of a direction component, finite also for 0 so that slab
// distances never become 0 * infinity.
LaneFloat SafeReciprocal(LaneFloat d)
{
    const LaneFloat huge = select((LaneFloat)(1e20f), (LaneFloat)(-1e20f), d < 0.0f);
    return select(huge, 1.0f / d, fabs(d) > 1e-20f);
}

// What a packet derives from its directions: the reciprocals, and the axes
// the edge test projects corners onto. The first axis is the direction turned
// a quarter about z or x, whichever keeps it furthest from zero; neither needs
// a unit direction, so the two-level kernel's carried rays use them as well.
void PrepareDirections(Packet* packet)
{
    packet->ix = SafeReciprocal(packet->dx);
    packet->iy = SafeReciprocal(packet->dy);
    packet->iz = SafeReciprocal(packet->dz);
    const LaneInt aboutZ = fabs(packet->dx) > fabs(packet->dz);
    packet->ux = select((LaneFloat)(0.0f), -packet->dy, aboutZ);
    packet->uy = select(-packet->dz, packet->dx, aboutZ);
    packet->uz = select(packet->dy, (LaneFloat)(0.0f), aboutZ);
    packet->vx = packet->dy * packet->uz - packet->dz * packet->uy;
    packet->vy = packet->dz * packet->ux - packet->dx * packet->uz;
    packet->vz = packet->dx * packet->uy - packet->dy * packet->ux;
}

// The rays of the given pixels; lanes whose pixel is -1 take the ray of
// fallbackPixel (any pixel of the image) so that their arithmetic stays finite,
// and are switched off. The search of each lane ends at its ray's far distance,
// or nowhere when the camera gave none.
void LoadPacket(__global const Ray* rays, LaneInt pixels, int fallbackPixel, Packet* packet, PacketHit* hit)
{
    float ox[PACKET_LANES], oy[PACKET_LANES], oz[PACKET_LANES], near[PACKET_LANES];
    float dx[PACKET_LANES], dy[PACKET_LANES], dz[PACKET_LANES], far[PACKET_LANES];
    int pixel[PACKET_LANES];
    STORE_LANES(pixels, pixel);
    for (int lane = 0; lane < PACKET_LANES; ++lane)
    {
        const int p = pixel[lane] >= 0 ? pixel[lane] : fallbackPixel;
        const float4 origin = rays[p].origin;
        const float4 direction = rays[p].direction;
        ox[lane] = origin.x, oy[lane] = origin.y, oz[lane] = origin.z, near[lane] = origin.w;
        dx[lane] = direction.x, dy[lane] = direction.y, dz[lane] = direction.z, far[lane] = direction.w;
    }
    packet->ox = LOAD_LANES(ox), packet->oy = LOAD_LANES(oy), packet->oz = LOAD_LANES(oz);
    packet->dx = LOAD_LANES(dx), packet->dy = LOAD_LANES(dy), packet->dz = LOAD_LANES(dz);
    PrepareDirections(packet);
    const LaneFloat nearDistance = LOAD_LANES(near);
    const LaneFloat farDistance = LOAD_LANES(far);
    packet->near = select(nearDistance, (LaneFloat)(FAR_AWAY), pixels < 0);
    hit->t = select((LaneFloat)(1e30f), farDistance, farDistance > nearDistance);
    hit->triangle = (LaneInt)(-1);
    hit->u = (LaneFloat)(0.0f);
    hit->px = (LaneFloat)(0.0f);
    hit->py = (LaneFloat)(1.0f);
    hit->pz = (LaneFloat)(0.0f);
    hit->v = (LaneFloat)(0.0f);
#ifdef LUMIVEX_STATISTICS
    hit->nodesEntered = hit->leavesEntered = hit->trianglesTested = (LaneInt)(0);
#endif
}

// Pixels of packet `part` of the tile whose lower left pixel is tileOrigin:
// lane l covers (x + l % TILE_WIDTH, y + l / TILE_WIDTH); -1 outside the image.
LaneInt TilePixels(int2 tileOrigin, int part, int2 dimensions)
{
    const LaneInt x = tileOrigin.x + LANE_INDICES % TILE_WIDTH;
    const LaneInt y = tileOrigin.y + part * (PACKET_LANES / TILE_WIDTH) + LANE_INDICES / TILE_WIDTH;
    return select((LaneInt)(-1), y * dimensions.x + x, x < dimensions.x & y < dimensions.y);
}

// Lower left pixel of this work-item's tile; x is -1 past the image (a padded
// launch), so that the caller leaves.
int2 TileOrigin(int2 dimensions)
{
    const int x = (int)get_global_id(0) * TILE_WIDTH;
    const int y = (int)get_global_id(1) * TILE_HEIGHT;
    return (x < dimensions.x && y < dimensions.y) ? (int2)(x, y) : (int2)(-1, -1);
}

// The rays of a 1-D launch's packet `part`, whose work-item starts at ray
// first: lane l takes ray first + part * PACKET_LANES + l, or none (-1) past
// raysCount.
LaneInt ConsecutiveLanes(int first, int part, int raysCount)
{
    const LaneInt ids = first + part * PACKET_LANES + LANE_INDICES;
    return select((LaneInt)(-1), ids, ids < raysCount);
}
