// The triangle test, and the loops over the triangles of a leaf (or of the
// whole scene) that call it: the only place where any kind tests triangles.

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
    COUNT_WORK(hit, trianglesTested, mask);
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
    // The distance again, from a corner relative to the origin rather than
    // from the plane's offset: where the triangle lies far from the world's
    // origin, the offset's rounding is larger than a short ray's whole length
    const LaneFloat exact = (row2.x * ax + row2.y * ay + row2.z * az) / denominator;
    accept &= (exact > p->near) & (exact < hit->t) & LanesFinite(exact);
    if (!ANY_LANE(accept))
        return false;
    const LaneFloat inverseArea = 1.0f / area;
    const LaneFloat u = CornerWeight(0.0f, a, b, wa, wb, wc) * inverseArea;
    const LaneFloat v = CornerWeight(1.0f, a, b, wa, wb, wc) * inverseArea;
    hit->t = select(hit->t, exact, accept);
    hit->triangle = select(hit->triangle, (LaneInt)(triangle), accept);
    hit->u = select(hit->u, u, accept);
    hit->v = select(hit->v, v, accept);
    hit->px = select(hit->px, (LaneFloat)(row2.x), accept);
    hit->py = select(hit->py, (LaneFloat)(row2.y), accept);
    hit->pz = select(hit->pz, (LaneFloat)(row2.z), accept);
    return true;
}

// The same for a triangle of the per-triangle records, by its number.
__attribute__((always_inline)) void IntersectTriangle(const SearchRecords* records, int triangle, const Packet* p,
                                                      PacketHit* hit, LaneInt mask)
{
    IntersectTriangleRecord(records->transforms[triangle].row2, records->corners[triangle].corners, triangle, p, hit,
                            mask);
}

// Closest distance of lanes that have found a hit in an any-hit search: below
// every near distance a query allows, so that no box or triangle takes them
// again and the traversal drops them (the hit's triangle stays recorded).
#define ANY_HIT_DONE (-1.0f)

// A lane mask as bits, lane l in bit l, and back: a mailbox keeps a word
// instead of a vector.
#if defined(__AVX512DQ__) && PACKET_LANES == 16 && !defined(LUMIVEX_PORTABLE_ANY)
#define LANE_BITS(mask) ((uint)__builtin_ia32_cvtd2mask512(mask))
#else
uint LaneBitsOf(LaneInt mask)
{
    int lanes[PACKET_LANES];
    STORE_LANES(mask, lanes);
    uint bits = 0;
    for (int lane = 0; lane < PACKET_LANES; ++lane)
        bits |= lanes[lane] != 0 ? 1u << lane : 0u;
    return bits;
}
#define LANE_BITS(mask) LaneBitsOf(mask)
#endif
#define BIT_LANES(bits) (-(((LaneInt)((int)(bits)) >> LANE_INDICES) & 1))

// The triangles tested last in a search, by the low bits of their numbers,
// and which lanes tested them (a power of two of them): as many as the
// distinct triangles a ray of the arena meets, so that a triangle listed in
// cell after cell along it is still in its box when met again.
#define MAILBOXES 256
typedef struct
{
    int triangle[MAILBOXES]; // -1 while empty
    uint lanes[MAILBOXES];   // LANE_BITS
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
__attribute__((always_inline)) void IntersectEntriesOnce(const SearchRecords* records, int first, int end,
                                                         const Packet* p, PacketHit* hit, LaneInt mask, int anyHit,
                                                         Mailboxes* boxes)
{
    COUNT_WORK(hit, leavesEntered, mask);
    __global const int* indices = records->indices;
    const uint maskBits = LANE_BITS(mask);
    for (int entry = first; entry < end; ++entry)
    {
        const int triangle = indices[entry];
        const int box = triangle & (MAILBOXES - 1);
        const uint seen = boxes->triangle[box] == triangle ? boxes->lanes[box] : 0u;
        const uint untested = maskBits & ~seen;
        if (untested == 0u)
            continue;
        IntersectTriangle(records, triangle, p, hit, BIT_LANES(untested));
        boxes->lanes[box] = seen | untested;
        boxes->triangle[box] = triangle;
    }
    if (anyHit)
        hit->t = select(hit->t, (LaneFloat)(ANY_HIT_DONE), hit->triangle >= 0);
}

// Asks for the cache lines of a triangle's TriangleRecord that the two-level
// shading reads (normals and texture coordinates, Lumivex/Scene/TriangleRecord.h)
// as soon as a lane takes the triangle. The search goes on for a while, and
// when the packet is shaded the lines are in the cache instead of missing lane
// after lane: the bunny traced 12-16% faster.
__attribute__((always_inline)) void FetchShadingEarly(__global const TriangleRecord* triangles, int triangle)
{
    __global const TriangleRecord* record = triangles + triangle;
    PREFETCH_LINE(&record->normals[0]); // bytes 48 .. 95 of 240
    PREFETCH_LINE(&record->normals[2]);
    PREFETCH_LINE(&record->texcoords[0]); // bytes 192 .. 239
    PREFETCH_LINE(&record->texcoords[2]);
}

// The triangles of a BVH leaf, index entries [first, first + count), from
// the entries' own test records, which a leaf keeps side by side. The
// records' shaded triangles (if any) are fetched early for the shading. Its
// signature is the one the wide walk asks of a leaf (WideWalk.cl).
__attribute__((always_inline)) void IntersectLeafEntries(const SearchRecords* records, int first, int count,
                                                         const Packet* p, PacketHit* hit, LaneInt* hitInstance,
                                                         LaneInt mask, int anyHit)
{
    COUNT_WORK(hit, leavesEntered, mask);
    for (int entry = first; entry < first + count; ++entry)
    {
        __global const TriangleEntryTest* test = records->entryTests + entry;
        const int triangle = records->indices[entry];
        if (IntersectTriangleRecord(test->plane, test->corners, triangle, p, hit, mask) && records->shaded)
            FetchShadingEarly(records->shaded, triangle);
    }
    if (anyHit)
        hit->t = select(hit->t, (LaneFloat)(ANY_HIT_DONE), hit->triangle >= 0);
}

// ---------------------------------------------------------------------------
// Search without a hierarchy.

// Closest hits of the packet's lanes in mask among all trisCount triangles,
// one after the other; in an any-hit search it ends once every lane of mask
// has a hit.
void IntersectAllTriangles(const SearchRecords* records, const Packet* p, PacketHit* hit, LaneInt mask, int anyHit)
{
    for (int triangle = 0; triangle < records->trisCount; ++triangle)
    {
        IntersectTriangle(records, triangle, p, hit, mask);
        if (anyHit)
        {
            hit->t = select(hit->t, (LaneFloat)(ANY_HIT_DONE), hit->triangle >= 0);
            if (!ANY_LANE(mask & (hit->triangle < 0)))
                return;
        }
    }
}

