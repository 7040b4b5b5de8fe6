// Trace and query kernels: one of each per aggregate kind, all sharing the ray
// layout, the triangle test and the shading below, so that every kind shades a
// hit the same way: with the face normal and a white texture all kinds give
// the same image. The file reads top down: records and packets, the triangle
// test, the searches (every triangle, the hierarchies), the shading and the
// query output, then the kernels.
//
// Records read here (host declarations, checked there):
//   Ray                64 bytes, written by "Primary" in Lumivex/RayBuffer.cl
//   TriangleTransform  3 float4 per triangle, Lumivex/Aggregates/TriangleTransform.h
//   TriangleCorners    3 float4 per triangle, after all TriangleTransforms in
//                      the same buffer, Lumivex/Aggregates/TriangleCorners.h
//   derived records    the BVH kinds' entry tests and wide nodes after the
//                      corners, Lumivex/Aggregates/DerivedRecords.h
//   TriangleRecord     15 float4 per triangle, Lumivex/Scene/TriangleRecord.h
// Pixels are float4 RGBA at y * width + x.
//
// Every kernel traces packets: a work-item takes a tile of neighbouring pixels
// and follows one ray per vector lane, so that one node fetch and one triangle
// fetch serve all of them. The CPU device vectorises only inside a work-item,
// so this is the only SIMD a trace gets there.

// ---------------------------------------------------------------------------
// Ray: the same declaration as in Lumivex/RayBuffer.cl (separate programs).
typedef struct
{
    float4 origin;    // xyz: start point; w: near distance (hits closer than it are ignored)
    float4 direction; // xyz: unit direction; w: far distance (hits beyond it are ignored)
    float4 dDdx;      // change of the unit direction to the next pixel in x (w = 0)
    float4 dDdy;      // change of the unit direction to the next pixel in y (w = 0)
} Ray;

// Colour of a pixel whose ray hits nothing.
#define BACKGROUND_COLOUR ((float4)(0.08f, 0.09f, 0.12f, 1.0f))
#define WHITE ((float4)(1.0f, 1.0f, 1.0f, 1.0f))

// ---------------------------------------------------------------------------
// Packet shape. A work-item of the 2-D kernels traces a TILE_WIDTH x
// TILE_HEIGHT tile of pixels (the host launches one work-item per tile:
// kTraceTileWidth/kTraceTileHeight in Lumivex/Render/TraceLimits.h); "TraceNaive"
// traces TILE_WIDTH * TILE_HEIGHT consecutive pixels per work-item.
//
// Measured on this AVX-512 CPU device (a stand-alone packet kernel over the
// benchmark's scenes): 4 x 4 pixels in float16 lanes traced about twice as
// fast as float4 lanes and 1.4x as fast as 4 x 2 in float8. A
// device without 512-bit vectors gets float8 lanes and traces a tile as two
// 4 x 2 halves: float16 arithmetic is legal everywhere, but split into narrow
// registers it spills the traversal state. Either width gives the same hits.
#define TILE_WIDTH 4
#define TILE_HEIGHT 4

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
#elif PACKET_LANES == 8
typedef float8 LaneFloat;
typedef int8 LaneInt;
#define LANE_INDICES ((LaneInt)(0, 1, 2, 3, 4, 5, 6, 7))
#define LOAD_LANES(pointer) vload8(0, pointer)
#define STORE_LANES(value, pointer) vstore8(value, 0, pointer)
#define AS_LANE_INT(value) as_int8(value)
#define CONVERT_LANE_INT(value) convert_int8(value)
#else
#error PACKET_LANES must be 16 or 8
#endif
#define PACKETS_PER_TILE ((TILE_WIDTH * TILE_HEIGHT) / PACKET_LANES)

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
} PacketHit;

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

// The body every 2-D trace kernel shares: this work-item's tile, packet by
// packet, each loaded into packet and hit and then searched and shaded by
// BODY, which also sees the packet's pixelLanes (-1 outside the image).
#define TILE_PACKETS(BODY)                                                                                          \
    const int2 tile = TileOrigin(dimensions);                                                                       \
    if (tile.x < 0)                                                                                                 \
        return;                                                                                                     \
    for (int part = 0; part < PACKETS_PER_TILE; ++part)                                                             \
    {                                                                                                               \
        const LaneInt pixelLanes = TilePixels(tile, part, dimensions);                                              \
        Packet packet;                                                                                              \
        PacketHit hit;                                                                                              \
        LoadPacket(rays, pixelLanes, tile.y * dimensions.x + tile.x, &packet, &hit);                                \
        BODY;                                                                                                       \
    }

// ---------------------------------------------------------------------------
// Triangle test, in two steps. First the plane, through the TriangleTransform
// W = M^-1 of the triangle (M maps the unit triangle (1,0,0), (0,1,0), (0,0,0)
// onto p0, p1, p2 and z onto the normal; its first float4 is row 2 of W with
// the last element negated): the distance t where the ray crosses it, which
// rejects most triangles before their corners are read. Then the edges,
// from the corners (TriangleCorners): each corner relative to the ray's origin
// is projected onto the two axes across the ray, and the ray passes inside
// when the origin lies on the same side of all three projected edges. The
// corners come in one order shared by every triangle, so neighbours compute a
// shared edge from the same values and see the same side of it: a ray through
// an edge or a corner hits at least one of the triangles that meet there (a
// ray exactly on an edge counts as inside both).
//
// A caller may pass a packet carried into another space by an affine map
// (origins and directions transformed, directions not renormalised): t then
// still measures along the original rays.
//
// Every kind, "TraceNaive" included, tests triangles here and only here, in the
// same vector form: the compiler fuses and approximates vector arithmetic
// differently from scalar arithmetic, so one shared form keeps the kinds equal.

// Whether any of the four values is an infinity or a NaN, decided on the bits:
// the kernels are built assuming finite math, under which isfinite() and
// comparisons with NaN are not to be trusted.
bool AnyNotFinite4(float4 values)
{
    const int4 exponent = as_int4(values) & 0x7f800000;
    return any(exponent == 0x7f800000);
}

LaneInt LanesFinite(LaneFloat values)
{
    return (AS_LANE_INT(values) & 0x7f800000) != 0x7f800000;
}

// The weight that the triangle's corner `number` (0, 1, 2) has in the hit,
// from the weights of the corners in their shared order.
LaneFloat CornerWeight(float number, float4 a, float4 b, LaneFloat wa, LaneFloat wb, LaneFloat wc)
{
    return a.w == number ? wa : (b.w == number ? wb : wc);
}

// Records, per lane of mask, the triangle if the ray hits it closer than the
// lane's hit so far and beyond its near distance; on a tie the earlier
// triangle stays; true if a lane took it. A triangle of zero area has a
// non-finite transform and is never hit; one seen edge-on is missed.
// plane is row 2 of the triangle's transform, corners its three corners.
// Inlined: as a call it spilled the traversal's state.
__attribute__((always_inline)) bool IntersectTriangleRecord(float4 row2, __global const float4* corners,
                                                            int triangle, const Packet* p, PacketHit* hit,
                                                            LaneInt mask)
{
    // The plane crossing: t = (w2 - row2 . o) / (row2 . d)
    const LaneFloat denominator = row2.x * p->dx + row2.y * p->dy + row2.z * p->dz;
    const LaneFloat t = (row2.w - (row2.x * p->ox + row2.y * p->oy + row2.z * p->oz)) / denominator;
    LaneInt accept = mask & (denominator != 0.0f) & (t > p->near) & (t < hit->t) & LanesFinite(t);
    if (!ANY_LANE(accept))
        return false; // the common case: the corners are not even read
    if (AnyNotFinite4(row2))
        return false; // zero area: no plane, no hit

    // Corners a, b, c (in the shared order) across each ray
    const float4 a = corners[0], b = corners[1], c = corners[2];
    const LaneFloat ax = a.x - p->ox, ay = a.y - p->oy, az = a.z - p->oz;
    const LaneFloat bx = b.x - p->ox, by = b.y - p->oy, bz = b.z - p->oz;
    const LaneFloat cx = c.x - p->ox, cy = c.y - p->oy, cz = c.z - p->oz;
    const LaneFloat au = p->ux * ax + p->uy * ay + p->uz * az, av = p->vx * ax + p->vy * ay + p->vz * az;
    const LaneFloat bu = p->ux * bx + p->uy * by + p->uz * bz, bv = p->vx * bx + p->vy * by + p->vz * bz;
    const LaneFloat cu = p->ux * cx + p->uy * cy + p->uz * cz, cv = p->vx * cx + p->vy * cy + p->vz * cz;
    // Each edge from its earlier corner to its later one: the ray's side of it
    const LaneFloat edgeAB = au * bv - av * bu;
    const LaneFloat edgeBC = bu * cv - bv * cu;
    const LaneFloat edgeAC = au * cv - av * cu;
    // Weights of a, b, c: the edges opposite each, turned the triangle's way
    const LaneFloat wa = edgeBC, wb = -edgeAC, wc = edgeAB;
    const LaneFloat area = wa + wb + wc;
    accept &= ((wa >= 0.0f) & (wb >= 0.0f) & (wc >= 0.0f)) | ((wa <= 0.0f) & (wb <= 0.0f) & (wc <= 0.0f));
    accept &= (area != 0.0f) & LanesFinite(area);
    if (!ANY_LANE(accept))
        return false;
    const LaneFloat inverseArea = 1.0f / area;
    const LaneFloat u = CornerWeight(0.0f, a, b, wa, wb, wc) * inverseArea;
    const LaneFloat v = CornerWeight(1.0f, a, b, wa, wb, wc) * inverseArea;
    hit->t = select(hit->t, t, accept);
    hit->triangle = select(hit->triangle, (LaneInt)(triangle), accept);
    hit->u = select(hit->u, u, accept);
    hit->v = select(hit->v, v, accept);
    hit->px = select(hit->px, (LaneFloat)(row2.x), accept);
    hit->py = select(hit->py, (LaneFloat)(row2.y), accept);
    hit->pz = select(hit->pz, (LaneFloat)(row2.z), accept);
    return true;
}

// The same for a triangle of the per-triangle records, by its number.
__attribute__((always_inline)) void IntersectTriangle(__global const float4* transforms,
                                                      __global const float4* corners, int triangle,
                                                      const Packet* p, PacketHit* hit, LaneInt mask)
{
    IntersectTriangleRecord(transforms[3 * triangle], corners + 3 * triangle, triangle, p, hit, mask);
}

// Closest distance of lanes that have found a hit in an any-hit search: below
// every near distance a query allows, so that no box or triangle takes them
// again and the traversal drops them (the hit's triangle stays recorded).
#define ANY_HIT_DONE (-1.0f)

// The triangles tested last in a search, by the low bits of their numbers,
// and which lanes tested them (a power of two of them).
#define MAILBOXES 16
typedef struct
{
    int triangle[MAILBOXES]; // -1 while empty
    LaneInt lanes[MAILBOXES];
} Mailboxes;

void EmptyMailboxes(Mailboxes* boxes)
{
    for (int box = 0; box < MAILBOXES; ++box)
        boxes->triangle[box] = -1;
}

// The triangles of index entries [first, end), one after the other, each only
// for the lanes of mask that have not tested it yet in this search: a
// triangle may be listed again in another cell, and a lane would find the
// same again (its closest hit only comes nearer). With anyHit, lanes that
// have a hit afterwards stop searching. Inlined into the traversal loop:
// faster traces than as a call.
__attribute__((always_inline)) void IntersectEntriesOnce(__global const float4* transforms,
                                                         __global const float4* corners, __global const int* indices,
                                                         int first, int end, const Packet* p, PacketHit* hit,
                                                         LaneInt mask, int anyHit, Mailboxes* boxes)
{
    for (int entry = first; entry < end; ++entry)
    {
        const int triangle = indices[entry];
        const int box = triangle & (MAILBOXES - 1);
        const bool seen = boxes->triangle[box] == triangle;
        const LaneInt untested = seen ? mask & ~boxes->lanes[box] : mask;
        if (!ANY_LANE(untested))
            continue;
        IntersectTriangle(transforms, corners, triangle, p, hit, untested);
        boxes->lanes[box] = seen ? boxes->lanes[box] | untested : untested;
        boxes->triangle[box] = triangle;
    }
    if (anyHit)
        hit->t = select(hit->t, (LaneFloat)(ANY_HIT_DONE), hit->triangle >= 0);
}

// Asks for the cache lines of a triangle's TriangleRecord that the two-level
// shading reads (normals and texture coordinates, Lumivex/Scene/TriangleRecord.h)
// as soon as a lane takes the triangle. The search goes on for a while, and
// when the packet is shaded the lines are in the cache instead of missing lane
// after lane: the bunny traced 12-16% faster. Nothing where the kernels are
// compiled for no x86 processor (the simulator, GPUs).
#define TRIANGLE_RECORD_FLOAT4S 15
__attribute__((always_inline)) void FetchShadingEarly(__global const float4* triangles, int triangle)
{
#if defined(__x86_64__) && !defined(LUMIVEX_PORTABLE_ANY)
    __global const float4* record = triangles + TRIANGLE_RECORD_FLOAT4S * triangle;
    __builtin_prefetch(record + 3); // normals: bytes 48 .. 95 of 240
    __builtin_prefetch(record + 5);
    __builtin_prefetch(record + 12); // texture coordinates: bytes 192 .. 239
    __builtin_prefetch(record + 14);
#endif
}

// The same from the entries' own test records (TriangleEntryTest in entry
// order: the plane row, then the corners), which a leaf keeps side by side.
// shaded: the TriangleRecords the hits will be shaded from, fetched early;
// null for searches whose hits are not shaded.
#define ENTRY_TEST_FLOAT4S 4
__attribute__((always_inline)) void IntersectEntryTests(__global const float4* entryTests,
                                                        __global const int* indices, int first, int end,
                                                        const Packet* p, PacketHit* hit, LaneInt mask,
                                                        int anyHit, __global const float4* shaded)
{
    for (int entry = first; entry < end; ++entry)
    {
        __global const float4* test = entryTests + ENTRY_TEST_FLOAT4S * entry;
        if (IntersectTriangleRecord(test[0], test + 1, indices[entry], p, hit, mask) && shaded)
            FetchShadingEarly(shaded, indices[entry]);
    }
    if (anyHit)
        hit->t = select(hit->t, (LaneFloat)(ANY_HIT_DONE), hit->triangle >= 0);
}

// Where the corners start in the triangle buffer: after every transform.
#define TRIANGLE_CORNERS(transforms, trisCount) ((transforms) + 3 * (trisCount))
// Where the BVH kinds' derived records start (DerivedRecordsHeader,
// Lumivex/Aggregates/DerivedRecords.h): on the first 64-byte boundary after
// the corners, a header whose x and y are where the entry tests and the wide
// nodes start (float4 indices in the buffer).
#define DERIVED_HEADER(transforms, trisCount) ((transforms) + ((6 * (trisCount) + 3) & ~3))


// ---------------------------------------------------------------------------
// Search without a hierarchy: the packets of a 1-D launch, every triangle.

// The rays of a 1-D launch's packet `part`, whose work-item starts at ray
// first: lane l takes ray first + part * PACKET_LANES + l, or none (-1) past
// raysCount.
LaneInt ConsecutiveLanes(int first, int part, int raysCount)
{
    const LaneInt ids = first + part * PACKET_LANES + LANE_INDICES;
    return select((LaneInt)(-1), ids, ids < raysCount);
}

// Closest hits of the packet's lanes in mask among all trisCount triangles,
// one after the other; in an any-hit search it ends once every lane of mask
// has a hit.
void IntersectAllTriangles(__global const float4* transforms, int trisCount, const Packet* p, PacketHit* hit,
                           LaneInt mask, int anyHit)
{
    __global const float4* corners = TRIANGLE_CORNERS(transforms, trisCount);
    for (int triangle = 0; triangle < trisCount; ++triangle)
    {
        IntersectTriangle(transforms, corners, triangle, p, hit, mask);
        if (anyHit)
        {
            hit->t = select(hit->t, (LaneFloat)(ANY_HIT_DONE), hit->triangle >= 0);
            if (!ANY_LANE(mask & (hit->triangle < 0)))
                return;
        }
    }
}

// ---------------------------------------------------------------------------
// Hierarchy traversal, shared by "TraceSpatial", "TraceBVH" and
// "TraceMultiLevel": an explicit per-work-item stack, the packet's nearer child
// first. A child is entered when any lane of the packet reaches it, with the
// lanes that do; a pending child is dropped for every lane whose closest hit
// is nearer than the child's entry.

// Entries of the traversal stack; the host refuses deeper trees
// (kTraversalStackSize in Lumivex/Render/TraceLimits.h).
#define TRAVERSAL_STACK_SIZE 64

// Traversals keep their stacks (4 KB and more with a vector of entry distances
// per entry) in a frame of their own: PoCL gives every private array of a
// kernel's body one copy per work-item of the work-group, which with a large
// group overflowed the worker thread's stack.
#if defined(__has_attribute)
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

// Mirror of WideBVHNode (Lumivex/Graph/Trees/WideBVH.h), 128 bytes as eight
// float4: minX, maxX, minY, maxY, minZ, maxZ of the four children (child i in
// component i), then int4 child (an interior child's node slot, a leaf child's
// first index entry) and int4 count (leaf: entries; interior: 0; none: -1).
// The BVH kinds derive them from their binary trees (each tree's wide root at
// the binary root's slot).
#define WIDE_NODE_FLOAT4S 8
// Three times TRAVERSAL_STACK_SIZE: up to three pending children per level,
// and a wide level per binary level at most (kWideTraversalStackSize in
// Lumivex/Render/TraceLimits.h).
#define WIDE_STACK_SIZE 192

// One step down from a wide node for the lanes of *mask: the nearest child
// some lane reaches, by where the packet's first ray enters its box (ordering
// by the boxes' centres measured slower), becomes *first and *count (a node's
// slot and 0, or a leaf's entries) with its lanes in *mask, and the others
// reached are pushed, farthest deepest, with their lanes' entry distances.
// False when no lane reaches any child.
__attribute__((always_inline)) bool EnterWideChildren(__global const float4* node, const Packet* p, LaneFloat closest,
                                                      LaneInt* mask, int* stackFirst, int* stackCount,
                                                      LaneFloat* stackEnter, int* depth, int* first, int* count)
{
    const float4 minX = node[0], maxX = node[1], minY = node[2], maxY = node[3];
    const float4 minZ = node[4], maxZ = node[5];
    const int4 child = as_int4(node[6]), counts = as_int4(node[7]);
    // Reached children, sorted by where the first ray enters them
    int order[4], reachedCount = 0;
    float key[4];
    LaneFloat enter[4];
    LaneInt reach[4];
#define WIDE_CHILD(i, c)                                                                                            \
    if (counts.c >= 0)                                                                                              \
    {                                                                                                               \
        enter[i] = ChildEntry(minX.c, maxX.c, minY.c, maxY.c, minZ.c, maxZ.c, p, closest, *mask, &reach[i]);        \
        if (ANY_LANE(reach[i]))                                                                                     \
        {                                                                                                           \
            const float k = enter[i].s0;                                                                            \
            int at = reachedCount++;                                                                                \
            for (; at > 0 && key[at - 1] > k; --at)                                                                 \
            {                                                                                                       \
                key[at] = key[at - 1];                                                                              \
                order[at] = order[at - 1];                                                                          \
            }                                                                                                       \
            key[at] = k;                                                                                            \
            order[at] = i;                                                                                          \
        }                                                                                                           \
    }
    WIDE_CHILD(0, x)
    WIDE_CHILD(1, y)
    WIDE_CHILD(2, z)
    WIDE_CHILD(3, w)
#undef WIDE_CHILD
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

// Closest hits of the packet's lanes in mask through the wide BVH whose root
// is at slot root (with anyHit, a lane stops at its first hit); entries of the
// index list are triangle numbers, tested from their entry tests (shaded: see
// IntersectEntryTests) when their leaf is visited.
KEEP_APART void TraverseWideBVH(__global const float4* wide, int root, __global const int* indices,
                                __global const float4* entryTests, const Packet* p, PacketHit* hit, LaneInt mask,
                                int anyHit, __global const float4* shaded)
{
    int stackFirst[WIDE_STACK_SIZE], stackCount[WIDE_STACK_SIZE];
    LaneFloat stackEnter[WIDE_STACK_SIZE]; // FAR_AWAY for lanes that do not reach the child
    int depth = 0;
    int first = root, count = 0; // the child visited: a node's slot (count 0) or a leaf's entries
    for (;;)
    {
        if (count > 0)
            IntersectEntryTests(entryTests, indices, first, first + count, p, hit, mask, anyHit, shaded);
        else if (EnterWideChildren(wide + WIDE_NODE_FLOAT4S * first, p, hit->t, &mask, stackFirst, stackCount,
                                   stackEnter, &depth, &first, &count))
            continue;
        if (!PopWidePending(stackFirst, stackCount, stackEnter, &depth, hit->t, &mask, &first, &count))
            return;
    }
}

// Mirror of KDNode (Lumivex/Graph/Trees/KDTree.h), 8 bytes as a uint2:
//   x: interior: split position (float bits); leaf: first index entry
//   y: bits 0-1 split axis or 3 for a leaf; bits 2-31 interior: slot of the
//      child above the split (below is the next slot); leaf: entry count
#define KD_LEAF_AXIS 3u

// Closest hits of the packet's lanes in mask among the triangles of a KD-tree
// with box (boxMin, boxMax). Each lane carries its own span [tMin, tMax]
// inside the current cell; the packet visits cells front to back in its first
// lane's order, and a pending cell is dropped for the lanes whose closest hit
// lies before it, so a lane's search still ends at the first cell holding its
// closest hit (with anyHit, at its first hit).
KEEP_APART void TraverseKDTree(__global const uint2* nodes, __global const int* indices,
                               __global const float4* transforms, __global const float4* corners, float4 boxMin,
                               float4 boxMax, const Packet* p, PacketHit* hit, LaneInt mask, int anyHit)
{
    // Span of each ray inside the tree's box
    LaneFloat tMax;
    LaneFloat tMin = BoxSpan(boxMin.x, boxMax.x, boxMin.y, boxMax.y, boxMin.z, boxMax.z, p, hit->t, &tMax);
    mask &= tMin <= tMax * SLAB_GROWTH;
    if (!ANY_LANE(mask))
        return;

    // A triangle straddling a split is listed in every cell it reaches
    Mailboxes tested;
    EmptyMailboxes(&tested);

    int stackNodes[TRAVERSAL_STACK_SIZE];
    LaneFloat stackMin[TRAVERSAL_STACK_SIZE]; // FAR_AWAY for lanes that do not cross the cell
    LaneFloat stackMax[TRAVERSAL_STACK_SIZE];
    int depth = 0;
    uint slot = 0;
    for (;;)
    {
        const uint2 node = nodes[slot];
        const uint axis = node.y & 3u;
        bool descend = false;
        if (axis == KD_LEAF_AXIS)
        {
            // Leaf: the one place where triangles are tested
            const int first = (int)node.x;
            IntersectEntriesOnce(transforms, corners, indices, first, first + (int)(node.y >> 2), p, hit, mask,
                                 anyHit, &tested);
        }
        else
        {
            const float split = as_float(node.x);
            const LaneFloat origin = axis == 0 ? p->ox : (axis == 1 ? p->oy : p->oz);
            const LaneFloat direction = axis == 0 ? p->dx : (axis == 1 ? p->dy : p->dz);
            const LaneFloat inverse = axis == 0 ? p->ix : (axis == 1 ? p->iy : p->iz);
            // Each ray starts on its own side of the plane (below when on it
            // and heading down or along it) and crosses it at tPlane, unless
            // the plane lies behind it
            const LaneInt belowNear = (origin < split) | ((origin == split) & (direction <= 0.0f));
            const LaneFloat tPlane = (split - origin) * inverse;
            const LaneFloat crossing = select((LaneFloat)(FAR_AWAY), tPlane, tPlane > 0.0f);
            const LaneFloat nearEnd = LANE_MIN(tMax, crossing);
            const LaneFloat farStart = LANE_MAX(tMin, crossing);
            // (a cell a ray only touches is still entered, as with boxes)
            const LaneInt nearLanes = mask & (tMin <= nearEnd * SLAB_GROWTH);
            const LaneInt farLanes = mask & (farStart <= tMax * SLAB_GROWTH);
            const LaneInt belowLanes = select(farLanes, nearLanes, belowNear);
            const LaneInt aboveLanes = select(nearLanes, farLanes, belowNear);
            const bool anyBelow = ANY_LANE(belowLanes);
            const bool anyAbove = ANY_LANE(aboveLanes);
            const uint below = slot + 1, above = node.y >> 2;
            if (anyBelow || anyAbove)
            {
                descend = true;
                const LaneFloat belowMin = select(farStart, tMin, belowNear);
                const LaneFloat belowMax = select(tMax, nearEnd, belowNear);
                const LaneFloat aboveMin = select(tMin, farStart, belowNear);
                const LaneFloat aboveMax = select(nearEnd, tMax, belowNear);
                const bool belowFirst = anyBelow && (!anyAbove || belowNear.s0 != 0);
                if (anyBelow && anyAbove)
                {
                    // Both sides: the packet's near one now, the far one later
                    stackNodes[depth] = (int)(belowFirst ? above : below);
                    stackMin[depth] = belowFirst ? select((LaneFloat)(FAR_AWAY), aboveMin, aboveLanes)
                                                 : select((LaneFloat)(FAR_AWAY), belowMin, belowLanes);
                    stackMax[depth] = belowFirst ? aboveMax : belowMax;
                    ++depth;
                }
                slot = belowFirst ? below : above;
                mask = belowFirst ? belowLanes : aboveLanes;
                tMin = belowFirst ? belowMin : aboveMin;
                tMax = belowFirst ? belowMax : aboveMax;
            }
        }
        if (descend)
            continue;
        // Next pending cell, for the lanes whose closest hit is not before it
        bool found = false;
        while (!found && depth > 0)
        {
            --depth;
            tMin = stackMin[depth];
            tMax = LANE_MIN(stackMax[depth], hit->t);
            mask = tMin <= tMax * SLAB_GROWTH;
            found = ANY_LANE(mask);
            slot = (uint)stackNodes[depth];
        }
        if (!found)
            return;
    }
}

// ---------------------------------------------------------------------------
// Two-level traversal ("TraceMultiLevel"): the top-level tree over the
// instances' world boxes, whose leaves name instances by index entry, and
// below each instance its node's tree, traversed in node space. Records:
//   WideBVHNode     as above, the top level's root at slot 0; its leaves
//                   name instances by index entry
//   InstanceRecord  5 float4: int root slot in x (-1: a node without
//                   triangles), then the world-to-node matrix as four groups
//                   (Lumivex/Aggregates/InstanceRecord.h). Record 0 carries
//                   in its y the number of entries of the texture rectangle
//                   table (kept by the aggregate, written when it changes).
//   TriangleRecord  15 float4 (Lumivex/Scene/TriangleRecord.h)

#define INSTANCE_FLOAT4S 5

// The world packet carried into an instance's node space by its world-to-node
// matrix. Directions are not renormalised, so t keeps measuring along the
// world rays and hits in different instances compare directly.
void IntoInstance(__global const float4* instance, const Packet* world, Packet* carried)
{
    const float4 g0 = instance[1], g1 = instance[2], g2 = instance[3], g3 = instance[4];
    carried->ox = world->ox * g0.x + world->oy * g1.x + world->oz * g2.x + g3.x;
    carried->oy = world->ox * g0.y + world->oy * g1.y + world->oz * g2.y + g3.y;
    carried->oz = world->ox * g0.z + world->oy * g1.z + world->oz * g2.z + g3.z;
    carried->dx = world->dx * g0.x + world->dy * g1.x + world->dz * g2.x;
    carried->dy = world->dx * g0.y + world->dy * g1.y + world->dz * g2.y;
    carried->dz = world->dx * g0.z + world->dy * g1.z + world->dz * g2.z;
    carried->near = world->near;
    PrepareDirections(carried);
}

// Closest hits among the instances of a top-level leaf, for the lanes of mask:
// each instance's node tree is traversed with the packet carried into node
// space. Records in *hitInstance the instance of every lane's closer hit.
void TraceLeafInstances(__global const float4* wide, __global const int* indices,
                        __global const float4* entryTests, __global const float4* instances, int first, int count,
                        const Packet* world, PacketHit* hit, LaneInt* hitInstance, LaneInt mask, int anyHit,
                        __global const float4* shaded)
{
    for (int entry = first; entry < first + count; ++entry)
    {
        const int instance = indices[entry];
        __global const float4* record = instances + INSTANCE_FLOAT4S * instance;
        const int root = as_int(record[0].x);
        if (root < 0)
            continue; // a node without triangles
        Packet carried;
        IntoInstance(record, world, &carried);
        const LaneFloat before = hit->t;
        TraverseWideBVH(wide, root, indices, entryTests, &carried, hit, mask, anyHit, shaded);
        *hitInstance = select(*hitInstance, (LaneInt)(instance), hit->t < before);
    }
}

// Closest hits of the world packet's lanes in mask through the top-level tree
// and the node trees of the instances it reaches; *hitInstance records the
// instance of every lane's hit. Both levels are walked as wide trees (wide,
// entryTests: the aggregate's derived records, the top level's wide root at
// slot 0; shaded: see IntersectEntryTests); the top level's leaves are the one
// place where instances are entered.
KEEP_APART void TraverseTwoLevels(__global const int* indices, __global const float4* wide,
                                  __global const float4* entryTests, __global const float4* instances,
                                  const Packet* world, PacketHit* hit, LaneInt* hitInstance, LaneInt mask,
                                  int anyHit, __global const float4* shaded)
{
    int stackFirst[WIDE_STACK_SIZE], stackCount[WIDE_STACK_SIZE];
    LaneFloat stackEnter[WIDE_STACK_SIZE]; // FAR_AWAY for lanes that do not reach the child
    int depth = 0;
    int first = 0, count = 0; // the child visited: a node's slot (count 0) or a leaf's entries
    for (;;)
    {
        if (count > 0)
            TraceLeafInstances(wide, indices, entryTests, instances, first, count, world, hit, hitInstance, mask,
                               anyHit, shaded);
        else if (EnterWideChildren(wide + WIDE_NODE_FLOAT4S * first, world, hit->t, &mask, stackFirst, stackCount,
                                   stackEnter, &depth, &first, &count))
            continue;
        if (!PopWidePending(stackFirst, stackCount, stackEnter, &depth, hit->t, &mask, &first, &count))
            return;
    }
}

// ---------------------------------------------------------------------------
// Shading, shared by every kind and done for all lanes of a packet at once: a
// two-sided surface of colour albedo under a sky/ground ambient, one warm key
// light and a headlight along the ray. (nx, ny, nz) is each lane's
// world-space unit normal; the packet holds the world rays.
typedef struct
{
    LaneFloat r, g, b;
} LaneColour;

LaneColour ShadeLanes(const Packet* p, LaneFloat nx, LaneFloat ny, LaneFloat nz, LaneColour albedo)
{
    // Face the viewer
    const LaneInt away = nx * p->dx + ny * p->dy + nz * p->dz > 0.0f;
    nx = select(nx, -nx, away);
    ny = select(ny, -ny, away);
    nz = select(nz, -nz, away);

    // Sky (0.22, 0.25, 0.30) above, ground (0.14, 0.12, 0.10) below
    const LaneFloat up = 0.5f + 0.5f * ny;
    // Key light along normalised (2, 4, 3)
    const LaneFloat key = LANE_MAX(nx * 0.37139068f + ny * 0.74278136f + nz * 0.55708601f, (LaneFloat)(0.0f));
    const LaneFloat headlight = -0.30f * (nx * p->dx + ny * p->dy + nz * p->dz);

    LaneColour colour;
    colour.r = albedo.r * ((0.14f + 0.08f * up) + 0.45f * key + headlight);
    colour.g = albedo.g * ((0.12f + 0.13f * up) + 0.41f * key + headlight);
    colour.b = albedo.b * ((0.10f + 0.20f * up) + 0.34f * key + headlight);
    return colour;
}

// Writes the lanes' colours to their pixels, the background for lanes
// without a hit; lanes without a pixel write nothing.
void WriteLanes(__global float4* pixels, LaneInt pixelLanes, LaneInt hitLanes, LaneColour colour)
{
    int pixel[PACKET_LANES];
    float r[PACKET_LANES], g[PACKET_LANES], b[PACKET_LANES];
    STORE_LANES(pixelLanes, pixel);
    STORE_LANES(select((LaneFloat)(BACKGROUND_COLOUR.x), colour.r, hitLanes), r);
    STORE_LANES(select((LaneFloat)(BACKGROUND_COLOUR.y), colour.g, hitLanes), g);
    STORE_LANES(select((LaneFloat)(BACKGROUND_COLOUR.z), colour.b, hitLanes), b);
    for (int lane = 0; lane < PACKET_LANES; ++lane)
        if (pixel[lane] >= 0)
            pixels[pixel[lane]] = (float4)(r[lane], g[lane], b[lane], 1.0f);
}

// Unit normals of the hit triangles' planes (row 2 of W is orthogonal to the
// plane, on the side of (p0 - p2) x (p1 - p2)), in the space the triangles
// were tested in, from the rows the triangle test kept with each hit: reading
// them again from the transforms missed the cache, as the leaves' triangles
// come from their entry tests. Lanes without a hit get (0, 1, 0).
void HitFaceNormals(const PacketHit* hit, LaneFloat* nx, LaneFloat* ny, LaneFloat* nz)
{
    const LaneFloat scale = rsqrt(hit->px * hit->px + hit->py * hit->py + hit->pz * hit->pz);
    *nx = hit->px * scale, *ny = hit->py * scale, *nz = hit->pz * scale;
}

// Writes the colour of every lane with a pixel for the untextured kinds: the
// face normal of the hit triangle and a white texture, or the background on a
// miss.
void ShadeFaceWhite(__global float4* pixels, const Packet* p, LaneInt pixelLanes, const PacketHit* hit)
{
    const LaneInt hitLanes = hit->triangle >= 0;
    LaneFloat nx, ny, nz;
    HitFaceNormals(hit, &nx, &ny, &nz);
    const LaneColour white = {(LaneFloat)(1.0f), (LaneFloat)(1.0f), (LaneFloat)(1.0f)};
    WriteLanes(pixels, pixelLanes, hitLanes, ShadeLanes(p, nx, ny, nz, white));
}

// The atlas texel (x, y), from the tiled copy of the atlas's written area that
// follows the rectangle table (TexelTilesHeader, then the texels; layout in
// Lumivex/Textures/AtlasTiles.h). White outside that area, as the atlas is,
// and for x < 0 (a lane without a texture). The same value as read_imagef
// of the atlas gives: plain loads cost less than the device's generic image
// read, and the tiles keep a surface's neighbouring texels in one cache line.
float4 TexelFromTiles(__global const float4* tiles, int x, int y)
{
    const int4 header = as_int4(tiles[0]); // width, height, super-tiles per row
    if (x < 0 || y < 0 || x >= header.x || y >= header.y)
        return WHITE;
    __global const uchar4* texels = (__global const uchar4*)(tiles + 1);
    const int superTile = (y >> 5) * header.z + (x >> 5);
    const int block = ((y >> 2) & 7) * 8 + ((x >> 2) & 7);
    return convert_float4(texels[(superTile * 64 + block) * 16 + (y & 3) * 4 + (x & 3)]) * (1.0f / 255.0f);
}

// Writes the colour of every lane with a pixel, in passes over the lanes:
// gathering what the hits' records and instances hold, then their atlas
// texels, then the interpolation, the normals' carriage to world space and the
// lighting, for all lanes at once. The records' lines were asked for when the
// search took their triangles (FetchShadingEarly); texels are rarely in the
// cache (the atlas is read without mipmaps), and fetched in a pass of their
// own the lanes' misses overlap instead of stalling the shading lane after
// lane. The texture of a
// hit is white for a texture id outside the table (negative, or at or past
// textureCount: triangle data is not checked on the host). Out of line, like
// the traversals, so that its arrays are not copied per work-item.
KEEP_APART void ShadeTwoLevelHits(__global const float4* instances, __global const float4* triangles,
                                  __read_only image2d_t atlas, __global const float4* rectangles, int textureCount,
                                  __global float4* pixels, const Packet* world, LaneInt pixelLanes,
                                  const PacketHit* hit, LaneInt hitInstance)
{
    const LaneInt hitLanes = hit->triangle >= 0;
    if (!ANY_LANE(hitLanes))
    {
        const LaneColour none = {(LaneFloat)(0.0f), (LaneFloat)(0.0f), (LaneFloat)(0.0f)};
        WriteLanes(pixels, pixelLanes, hitLanes, none);
        return;
    }
    int triangle[PACKET_LANES], instance[PACKET_LANES];
    STORE_LANES(hit->triangle, triangle);
    STORE_LANES(hitInstance, instance);

    // Gathered per lane: the corners' normals (n0..n2) and texture coordinates
    // (t0..t2), the rows of the instance's world-to-node matrix (m0..m2) and
    // the texture's atlas rectangle (r: u offset, v offset, u scale, v scale)
    // where the lane has a texture
    float n0x[PACKET_LANES], n0y[PACKET_LANES], n0z[PACKET_LANES];
    float n1x[PACKET_LANES], n1y[PACKET_LANES], n1z[PACKET_LANES];
    float n2x[PACKET_LANES], n2y[PACKET_LANES], n2z[PACKET_LANES];
    float t0u[PACKET_LANES], t0v[PACKET_LANES], t1u[PACKET_LANES], t1v[PACKET_LANES];
    float t2u[PACKET_LANES], t2v[PACKET_LANES];
    float m0x[PACKET_LANES], m0y[PACKET_LANES], m0z[PACKET_LANES];
    float m1x[PACKET_LANES], m1y[PACKET_LANES], m1z[PACKET_LANES];
    float m2x[PACKET_LANES], m2y[PACKET_LANES], m2z[PACKET_LANES];
    float rx[PACKET_LANES], ry[PACKET_LANES], rz[PACKET_LANES], rw[PACKET_LANES];
    int textured[PACKET_LANES];
    for (int lane = 0; lane < PACKET_LANES; ++lane)
    {
        // A lane without a hit reads the records of triangle 0 and instance 0
        // (both exist, since another lane hit) and writes the background
        const int t = max(triangle[lane], 0);
        __global const float4* record = triangles + TRIANGLE_RECORD_FLOAT4S * t;
        const float4 n0 = record[3], n1 = record[4], n2 = record[5];
        const float4 c0 = record[12], c1 = record[13], c2 = record[14];
        n0x[lane] = n0.x, n0y[lane] = n0.y, n0z[lane] = n0.z;
        n1x[lane] = n1.x, n1y[lane] = n1.y, n1z[lane] = n1.z;
        n2x[lane] = n2.x, n2y[lane] = n2.y, n2z[lane] = n2.z;
        t0u[lane] = c0.x, t0v[lane] = c0.y, t1u[lane] = c1.x, t1v[lane] = c1.y, t2u[lane] = c2.x, t2v[lane] = c2.y;
        __global const float4* toNode = instances + INSTANCE_FLOAT4S * max(instance[lane], 0) + 1;
        const float4 m0 = toNode[0], m1 = toNode[1], m2 = toNode[2];
        m0x[lane] = m0.x, m0y[lane] = m0.y, m0z[lane] = m0.z;
        m1x[lane] = m1.x, m1y[lane] = m1.y, m1z[lane] = m1.z;
        m2x[lane] = m2.x, m2y[lane] = m2.y, m2z[lane] = m2.z;
        const int textureId = as_int(c0.z);
        textured[lane] = triangle[lane] >= 0 && textureId >= 0 && textureId < textureCount ? -1 : 0;
        const float4 rectangle = textured[lane] ? rectangles[textureId] : (float4)(0.0f);
        rx[lane] = rectangle.x, ry[lane] = rectangle.y, rz[lane] = rectangle.z, rw[lane] = rectangle.w;
    }
    const LaneFloat u = hit->u, v = hit->v, w = 1.0f - hit->u - hit->v;

    // Atlas texels: the coordinates wrap inside the texture's rectangle; the
    // nearest texel, clamped to the atlas (filtered reads cost several times
    // more on the CPU device)
    const int2 atlasSize = get_image_dim(atlas);
    const LaneInt texturedLanes = LOAD_LANES(textured) != 0;
    const LaneFloat texU = u * LOAD_LANES(t0u) + v * LOAD_LANES(t1u) + w * LOAD_LANES(t2u);
    const LaneFloat texV = u * LOAD_LANES(t0v) + v * LOAD_LANES(t1v) + w * LOAD_LANES(t2v);
    const LaneFloat atlasU = (LOAD_LANES(rx) + (texU - floor(texU)) * LOAD_LANES(rz)) * (float)atlasSize.x;
    const LaneFloat atlasV = (LOAD_LANES(ry) + (texV - floor(texV)) * LOAD_LANES(rw)) * (float)atlasSize.y;
    int texelX[PACKET_LANES], texelY[PACKET_LANES];
    STORE_LANES(select((LaneInt)(-1), clamp(CONVERT_LANE_INT(floor(atlasU)), 0, atlasSize.x - 1), texturedLanes),
                texelX);
    STORE_LANES(clamp(CONVERT_LANE_INT(floor(atlasV)), 0, atlasSize.y - 1), texelY);
    // white for lanes without a texture
    float ar[PACKET_LANES], ag[PACKET_LANES], ab[PACKET_LANES];
    for (int lane = 0; lane < PACKET_LANES; ++lane)
    {
        const float4 albedo = TexelFromTiles(rectangles + textureCount, texelX[lane], texelY[lane]);
        ar[lane] = albedo.x, ag[lane] = albedo.y, ab[lane] = albedo.z;
    }

    // The interpolated normal; the face normal where the record carries none
    LaneFloat nx = u * LOAD_LANES(n0x) + v * LOAD_LANES(n1x) + w * LOAD_LANES(n2x);
    LaneFloat ny = u * LOAD_LANES(n0y) + v * LOAD_LANES(n1y) + w * LOAD_LANES(n2y);
    LaneFloat nz = u * LOAD_LANES(n0z) + v * LOAD_LANES(n1z) + w * LOAD_LANES(n2z);
    const LaneInt withoutNormal = hitLanes & !(nx * nx + ny * ny + nz * nz > 1e-20f);
    if (ANY_LANE(withoutNormal))
    {
        LaneFloat fx, fy, fz;
        HitFaceNormals(hit, &fx, &fy, &fz);
        nx = select(nx, fx, withoutNormal);
        ny = select(ny, fy, withoutNormal);
        nz = select(nz, fz, withoutNormal);
    }
    // carried to world space by the transpose of the instance's world-to-node
    // matrix (the inverse transpose of its transformation); renormalised only
    // where that changed its length, so that a unit normal under a rigid
    // placement shades exactly as the single-level kinds shade it
    LaneFloat wx = LOAD_LANES(m0x) * nx + LOAD_LANES(m0y) * ny + LOAD_LANES(m0z) * nz;
    LaneFloat wy = LOAD_LANES(m1x) * nx + LOAD_LANES(m1y) * ny + LOAD_LANES(m1z) * nz;
    LaneFloat wz = LOAD_LANES(m2x) * nx + LOAD_LANES(m2y) * ny + LOAD_LANES(m2z) * nz;
    const LaneFloat length2 = wx * wx + wy * wy + wz * wz;
    const LaneInt stretched = fabs(length2 - 1.0f) > 1e-6f;
    const LaneFloat scale = select((LaneFloat)(1.0f), rsqrt(length2), stretched);
    wx *= scale, wy *= scale, wz *= scale;

    const LaneColour albedo = {LOAD_LANES(ar), LOAD_LANES(ag), LOAD_LANES(ab)};
    const LaneColour colour = ShadeLanes(world, wx, wy, wz, albedo);
    WriteLanes(pixels, pixelLanes, hitLanes, colour);
}

// ---------------------------------------------------------------------------
// Ray queries: the caller's own rays (Ray records, differentials unused)
// traced through an aggregate, one QueryHit record of 32 bytes per ray
// (Lumivex/Queries/QueryHitRecord.h):
//   float4 0: distance t, weight u of corner 0, weight v of corner 1, triangle
//             number (int bits; -1 for a miss)
//   float4 1: instance (int bits; -1 for a miss or a kind without instances), 0, 0, 0
// With anyHit each ray stops at the first hit it finds, whose distance is then
// not the closest. 1-D launches, one work-item per TILE_WIDTH * TILE_HEIGHT
// consecutive rays, traced as packets: rays next to each other in the array
// that go the same way share the traversal.

#define QUERY_HIT_FLOAT4S 2

void WriteQueryHits(__global float4* hits, LaneInt rayLanes, const PacketHit* hit, LaneInt hitInstance)
{
    int ray[PACKET_LANES], triangle[PACKET_LANES], instance[PACKET_LANES];
    float t[PACKET_LANES], u[PACKET_LANES], v[PACKET_LANES];
    STORE_LANES(rayLanes, ray);
    STORE_LANES(hit->triangle, triangle);
    STORE_LANES(select((LaneInt)(-1), hitInstance, hit->triangle >= 0), instance);
    STORE_LANES(hit->t, t);
    STORE_LANES(hit->u, u);
    STORE_LANES(hit->v, v);
    for (int lane = 0; lane < PACKET_LANES; ++lane)
        if (ray[lane] >= 0)
        {
            hits[QUERY_HIT_FLOAT4S * ray[lane]] = (float4)(t[lane], u[lane], v[lane], as_float(triangle[lane]));
            hits[QUERY_HIT_FLOAT4S * ray[lane] + 1] = (float4)(as_float(instance[lane]), 0.0f, 0.0f, 0.0f);
        }
}

// What every query kernel does around its search: packets of consecutive
// rays, each searched by SEARCH (a statement over packet, hit, rayLanes and
// hitInstance), its hits written. Kept as a macro so that each kernel calls
// its traversal directly, as the trace kernels do.
#define QUERY_PACKETS(SEARCH)                                                                                       \
    const int first = (int)get_global_id(0) * TILE_WIDTH * TILE_HEIGHT;                                             \
    if (first >= raysCount)                                                                                         \
        return;                                                                                                     \
    for (int part = 0; part < PACKETS_PER_TILE; ++part)                                                             \
    {                                                                                                               \
        const LaneInt rayLanes = ConsecutiveLanes(first, part, raysCount);                                          \
        Packet packet;                                                                                              \
        PacketHit hit;                                                                                              \
        LoadPacket(rays, rayLanes, first, &packet, &hit);                                                           \
        LaneInt hitInstance = (LaneInt)(-1);                                                                        \
        SEARCH;                                                                                                     \
        WriteQueryHits(hits, rayLanes, &hit, hitInstance);                                                          \
    }

// ---------------------------------------------------------------------------
// Kernels. Argument lists are fixed by the host dispatch (Lumivex/Render/).

// Every ray against every triangle; a 1-D launch with one work-item per
// TILE_WIDTH * TILE_HEIGHT consecutive pixels.
__kernel void TraceNaive(__global const float4* transforms, __global const Ray* rays, __global float4* pixels,
                         int trisCount, int raysCount)
{
    const int first = (int)get_global_id(0) * TILE_WIDTH * TILE_HEIGHT;
    if (first >= raysCount)
        return;
    for (int part = 0; part < PACKETS_PER_TILE; ++part)
    {
        const LaneInt pixelLanes = ConsecutiveLanes(first, part, raysCount);
        Packet packet;
        PacketHit hit;
        LoadPacket(rays, pixelLanes, first, &packet, &hit);
        IntersectAllTriangles(transforms, trisCount, &packet, &hit, (LaneInt)(-1), 0);
        ShadeFaceWhite(pixels, &packet, pixelLanes, &hit);
    }
}

// KD-tree traversal; 2-D launch with one work-item per tile.
// nodes: KDNode records; indices: int32 triangle numbers; pmin/pmax: tree box.
__kernel void TraceSpatial(__global const float4* transforms, __global const Ray* rays, __global float4* pixels,
                           __global const uint2* nodes, __global const int* indices, float4 pmin, float4 pmax,
                           int trisCount, int raysCount, int2 dimensions)
{
    TILE_PACKETS(TraverseKDTree(nodes, indices, transforms, TRIANGLE_CORNERS(transforms, trisCount), pmin, pmax,
                                &packet, &hit, pixelLanes >= 0, 0);
                 ShadeFaceWhite(pixels, &packet, pixelLanes, &hit))
}

// BVH traversal; 2-D launch with one work-item per tile.
// nodes: the FlatBVHNode records, which the search reads as the wide nodes
// derived from them (DERIVED_HEADER); indices: int32 triangle numbers.
__kernel void TraceBVH(__global const float4* transforms, __global const Ray* rays, __global float4* pixels,
                       __global const float4* nodes, __global const int* indices, int trisCount, int raysCount,
                       int2 dimensions)
{
    const int4 derived = as_int4(DERIVED_HEADER(transforms, trisCount)[0]);
    TILE_PACKETS(TraverseWideBVH(transforms + derived.y, 0, indices, transforms + derived.x, &packet, &hit,
                                 pixelLanes >= 0, 0, 0);
                 ShadeFaceWhite(pixels, &packet, pixelLanes, &hit))
}

// Two-level traversal, textured; 2-D launch with one work-item per tile.
// nodes (FlatBVHNode records) is read as the wide nodes derived from them.
__kernel void TraceMultiLevel(__global const float4* transforms, __global const Ray* rays, __global float4* pixels,
                              __global const float4* nodes, __global const int* indices,
                              __global const float4* instances, __global const float4* triangles, int trisCount,
                              int raysCount, int2 dimensions, __read_only image2d_t atlas,
                              __global const float4* rectangles)
{
    const int textureCount = as_int(instances[0].y);
    const int4 derived = as_int4(DERIVED_HEADER(transforms, trisCount)[0]);
    TILE_PACKETS(LaneInt hitInstance = (LaneInt)(-1);
                 TraverseTwoLevels(indices, transforms + derived.y, transforms + derived.x, instances, &packet, &hit,
                                   &hitInstance, pixelLanes >= 0, 0, triangles);
                 ShadeTwoLevelHits(instances, triangles, atlas, rectangles, textureCount, pixels,
                                   &packet, pixelLanes, &hit, hitInstance))
}

__kernel void QueryNaive(__global const float4* transforms, __global const Ray* rays, __global float4* hits,
                         int trisCount, int raysCount, int anyHit)
{
    QUERY_PACKETS(IntersectAllTriangles(transforms, trisCount, &packet, &hit, rayLanes >= 0, anyHit))
}

__kernel void QuerySpatial(__global const float4* transforms, __global const Ray* rays, __global float4* hits,
                           __global const uint2* nodes, __global const int* indices, float4 pmin, float4 pmax,
                           int trisCount, int raysCount, int anyHit)
{
    QUERY_PACKETS(TraverseKDTree(nodes, indices, transforms, TRIANGLE_CORNERS(transforms, trisCount), pmin, pmax,
                                 &packet, &hit, rayLanes >= 0, anyHit))
}

__kernel void QueryBVH(__global const float4* transforms, __global const Ray* rays, __global float4* hits,
                       __global const float4* nodes, __global const int* indices, int trisCount, int raysCount,
                       int anyHit)
{
    const int4 derived = as_int4(DERIVED_HEADER(transforms, trisCount)[0]);
    QUERY_PACKETS(TraverseWideBVH(transforms + derived.y, 0, indices, transforms + derived.x, &packet, &hit,
                                  rayLanes >= 0, anyHit, 0))
}

__kernel void QueryMultiLevel(__global const float4* transforms, __global const Ray* rays, __global float4* hits,
                              __global const float4* nodes, __global const int* indices,
                              __global const float4* instances, int trisCount, int raysCount, int anyHit)
{
    const int4 derived = as_int4(DERIVED_HEADER(transforms, trisCount)[0]);
    QUERY_PACKETS(TraverseTwoLevels(indices, transforms + derived.y, transforms + derived.x, instances, &packet,
                                    &hit, &hitInstance, rayLanes >= 0, anyHit, 0))
}
