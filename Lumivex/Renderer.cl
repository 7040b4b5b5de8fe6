// Trace kernels: one per aggregate kind, all sharing the ray layout, the
// triangle test and the shading below, so that every kind shades a hit the same
// way: with the face normal and a white texture all kinds give the same image.
//
// Records read here (host declarations, checked there):
//   Ray                64 bytes, written by "Primary" in Lumivex/RayBuffer.cl
//   TriangleTransform  3 float4 per triangle, Lumivex/Aggregates/TriangleTransform.h
//   TriangleRecord     15 float4 per triangle, Lumivex/Scene/TriangleRecord.h
// Pixels are float4 RGBA at y * width + x.

// ---------------------------------------------------------------------------
// Ray: the same declaration as in Lumivex/RayBuffer.cl (separate programs).
typedef struct
{
    float4 origin;    // xyz: start point; w: near distance (hits closer than it are ignored)
    float4 direction; // xyz: unit direction; w: far distance (hits beyond it are ignored)
    float4 dDdx;      // change of the unit direction to the next pixel in x (w = 0)
    float4 dDdy;      // change of the unit direction to the next pixel in y (w = 0)
} Ray;

// Closest hit found so far along a ray.
typedef struct
{
    float t;      // ray parameter of the hit (distance along the unit direction)
    int triangle; // scene triangle number, -1 while nothing was hit
    float u, v;   // barycentric weights of p0 and p1 (p2 has 1 - u - v)
} Hit;

// Colour of a pixel whose ray hits nothing.
#define BACKGROUND_COLOUR ((float4)(0.08f, 0.09f, 0.12f, 1.0f))
#define WHITE ((float4)(1.0f, 1.0f, 1.0f, 1.0f))

// ---------------------------------------------------------------------------
// Per-pixel entry.

// Pixel of this work-item in a 2-D launch over dimensions (x, y) -> y * width + x;
// -1 for work-items outside the image.
int PixelIndex2D(int2 dimensions)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= dimensions.x || y >= dimensions.y)
        return -1;
    return y * dimensions.x + x;
}

Ray LoadRay(__global const Ray* rays, int pixel)
{
    return rays[pixel];
}

// No hit yet; the search interval ends at the ray's far distance (or nowhere
// when the camera gave none).
Hit NoHit(const Ray* ray)
{
    Hit hit;
    hit.t = ray->direction.w > ray->origin.w ? ray->direction.w : 1e30f;
    hit.triangle = -1;
    hit.u = 0.0f;
    hit.v = 0.0f;
    return hit;
}

// ---------------------------------------------------------------------------
// Triangle test through the TriangleTransform W = M^-1 of the triangle (M maps
// the unit triangle (1,0,0), (0,1,0), (0,0,0) onto p0, p1, p2 and z onto the
// normal). Its three float4 are row 2 with the last element negated, then rows
// 0 and 1. The ray meets the triangle where its image in unit space crosses
// z = 0 inside the unit triangle.
//
// A caller may pass a ray carried into another space by an affine map (origin
// and direction transformed, direction not renormalised): t then still measures
// along the original ray.
//
// Triangles are tested four at a time, one per lane of float4 arithmetic (the
// CPU device vectorises only within a work-item): no branch per triangle, and
// every kind shares this one test, so all of them find the same hits.

// Row `row` of the transforms of four triangles, transposed: lane i of x, y, z
// and w holds that row's elements for triangle i.
void LoadRows4(__global const float4* transforms, int4 triangles, int row, float4* x, float4* y, float4* z,
               float4* w)
{
    const float4 a = transforms[3 * triangles.s0 + row];
    const float4 b = transforms[3 * triangles.s1 + row];
    const float4 c = transforms[3 * triangles.s2 + row];
    const float4 d = transforms[3 * triangles.s3 + row];
    const float4 abLow = (float4)(a.x, b.x, a.y, b.y);
    const float4 cdLow = (float4)(c.x, d.x, c.y, d.y);
    const float4 abHigh = (float4)(a.z, b.z, a.w, b.w);
    const float4 cdHigh = (float4)(c.z, d.z, c.w, d.w);
    *x = (float4)(abLow.s01, cdLow.s01);
    *y = (float4)(abLow.s23, cdLow.s23);
    *z = (float4)(abHigh.s01, cdHigh.s01);
    *w = (float4)(abHigh.s23, cdHigh.s23);
}

// Records in *hit the closest of four triangles that the ray hits closer than
// hit->t and beyond its near distance; among equally close ones the first
// lane, as a test of one triangle after the other would. A lane may repeat an
// earlier lane's triangle (a padded group): it then never wins. Returns whether
// a hit was recorded. Inlined: as a call it spilled the traversal's state and
// traced the KD-tree 10% slower.
__attribute__((always_inline)) bool IntersectTriangles4(__global const float4* transforms, int4 triangles,
                                                        const Ray* ray, Hit* hit)
{
    const float ox = ray->origin.x, oy = ray->origin.y, oz = ray->origin.z;
    const float dx = ray->direction.x, dy = ray->direction.y, dz = ray->direction.z;
    float4 x, y, z, w;

    // The z-crossing: t = (w2 - row2 . o) / (row2 . d)
    LoadRows4(transforms, triangles, 0, &x, &y, &z, &w);
    const float4 denominator = x * dx + y * dy + z * dz;
    const float4 t = (w - (x * ox + y * oy + z * oz)) / denominator;
    int4 accept = denominator != 0.0f & t > ray->origin.w & t < hit->t;
    if (!any(accept))
        return false; // the common case: the rows 0 and 1 are not even read

    // Where the image of the ray crosses z = 0: inside the unit triangle?
    LoadRows4(transforms, triangles, 1, &x, &y, &z, &w);
    const float4 u = (x * ox + y * oy + z * oz + w) + t * (x * dx + y * dy + z * dz);
    LoadRows4(transforms, triangles, 2, &x, &y, &z, &w);
    const float4 v = (x * ox + y * oy + z * oz + w) + t * (x * dx + y * dy + z * dz);
    accept &= u >= 0.0f & v >= 0.0f & u + v <= 1.0f;
    if (!any(accept))
        return false;

    // The nearest accepted lane, the first one on a tie
    float best = hit->t;
    int lane = -1;
    if (accept.s0 && t.s0 < best) { best = t.s0; lane = 0; }
    if (accept.s1 && t.s1 < best) { best = t.s1; lane = 1; }
    if (accept.s2 && t.s2 < best) { best = t.s2; lane = 2; }
    if (accept.s3 && t.s3 < best) { best = t.s3; lane = 3; }
    hit->t = best;
    hit->triangle = lane == 0 ? triangles.s0 : (lane == 1 ? triangles.s1 : (lane == 2 ? triangles.s2 : triangles.s3));
    hit->u = lane == 0 ? u.s0 : (lane == 1 ? u.s1 : (lane == 2 ? u.s2 : u.s3));
    hit->v = lane == 0 ? v.s0 : (lane == 1 ? v.s1 : (lane == 2 ? v.s2 : v.s3));
    return true;
}

// The triangles of index entries [first, end), four at a time; a short last
// group repeats its last triangle in the lanes left over. Inlined into the
// traversal loops: 2-7% faster traces than as a call.
__attribute__((always_inline)) void IntersectEntries(__global const float4* transforms, __global const int* indices,
                                                     int first, int end, const Ray* ray, Hit* hit)
{
    for (int entry = first; entry < end; entry += 4)
    {
        const int last = end - 1;
        const int4 triangles = (int4)(indices[entry], indices[min(entry + 1, last)], indices[min(entry + 2, last)],
                                      indices[min(entry + 3, last)]);
        IntersectTriangles4(transforms, triangles, ray, hit);
    }
}

// Unit normal of the triangle's plane (row 2 of W is orthogonal to it), on the
// side of (p0 - p2) x (p1 - p2); w = 0. In the space the transforms live in.
float4 FaceNormal(__global const float4* transforms, int triangle)
{
    const float3 n = normalize(transforms[3 * triangle].xyz);
    return (float4)(n, 0.0f);
}

// ---------------------------------------------------------------------------
// Shading, shared by every kind: a two-sided surface of colour albedo under a
// sky/ground ambient, one warm key light and a headlight along the ray.
// normal is the world-space unit normal of the hit; alpha is 1.
float4 Shade(const Ray* ray, const Hit* hit, float4 normal, float4 albedo)
{
    const float3 d = ray->direction.xyz;
    float3 n = normal.xyz;
    if (dot(n, d) > 0.0f)
        n = -n; // face the viewer

    const float3 sky = (float3)(0.22f, 0.25f, 0.30f);
    const float3 ground = (float3)(0.14f, 0.12f, 0.10f);
    const float3 ambient = ground + (sky - ground) * (0.5f + 0.5f * n.y);

    const float3 keyDirection = (float3)(0.37139068f, 0.74278136f, 0.55708601f); // normalised (2, 4, 3)
    const float key = dot(n, keyDirection);
    const float3 keyLight = (float3)(0.45f, 0.41f, 0.34f) * (key > 0.0f ? key : 0.0f);

    const float headlight = 0.30f * -dot(n, d);

    const float3 colour = albedo.xyz * (ambient + keyLight + headlight);
    return (float4)(colour, 1.0f);
}

// Colour of a finished search for the untextured kinds: the face normal of the
// hit triangle and a white texture, or the background on a miss.
float4 ShadeFaceWhite(__global const float4* transforms, const Ray* ray, const Hit* hit)
{
    if (hit->triangle < 0)
        return BACKGROUND_COLOUR;
    return Shade(ray, hit, FaceNormal(transforms, hit->triangle), WHITE);
}

// ---------------------------------------------------------------------------
// Kernels. Argument lists are fixed by the host dispatch (Lumivex/Render/).

// Every ray against every triangle; 1-D launch over raysCount pixels.
__kernel void TraceNaive(__global const float4* transforms, __global const Ray* rays, __global float4* pixels,
                         int trisCount, int raysCount)
{
    const int pixel = get_global_id(0);
    if (pixel >= raysCount)
        return;
    const Ray ray = LoadRay(rays, pixel);
    Hit hit = NoHit(&ray);
    for (int triangle = 0; triangle < trisCount; triangle += 4)
    {
        const int last = trisCount - 1;
        IntersectTriangles4(transforms, (int4)(triangle, min(triangle + 1, last), min(triangle + 2, last),
                                               min(triangle + 3, last)), &ray, &hit);
    }
    pixels[pixel] = ShadeFaceWhite(transforms, &ray, &hit);
}

// ---------------------------------------------------------------------------
// Hierarchy traversal, shared by "TraceSpatial" and "TraceBVH": one loop per
// kind with a single leaf-intersection site, an explicit per-work-item stack,
// the nearer child first. Minimum and maximum are compare-selects: the fmin and
// fmax built-ins keep their NaN handling and cost more in these loops.

// Entries of the traversal stack; the host refuses deeper trees
// (kTraversalStackSize in Lumivex/Render/TraceLimits.h).
#define TRAVERSAL_STACK_SIZE 64

#define MIN_SELECT(a, b) ((a) < (b) ? (a) : (b))
#define MAX_SELECT(a, b) ((a) > (b) ? (a) : (b))

// Reciprocal of a direction component, finite also for 0 so that slab
// distances never become 0 * infinity.
float SafeReciprocal(float d)
{
    return fabs(d) > 1e-20f ? 1.0f / d : (d >= 0.0f ? 1e20f : -1e20f);
}

// Mirror of FlatBVHNode (Lumivex/Graph/Trees/BVH.h), 64 bytes as four float4:
//   0: first child's (min.x, max.x, min.y, max.y)   16: the same for the second child
//  32: (c0 min.z, c0 max.z, c1 min.z, c1 max.z)    48: int offset, int count, int axis, unused
// count != 0 marks a leaf: offset is then its first index entry and |count| its
// entries (negated in a top-level tree); an interior node's second child is at
// slot offset, its first child at the next slot.
#define BVH_NODE_FLOAT4S 4

// Slab test of both children of an interior node in one go, in vector
// arithmetic (PoCL vectorises within a work-item only). originXY/inverseXY hold
// (o.x, o.x, o.y, o.y, o.x, o.x, o.y, o.y) and the matching reciprocals.
// Returns the entry distances in .s0/.s1 and exit distances in .s2/.s3.
float4 BVHChildDistances(__global const float4* node, float8 originXY, float8 inverseXY, float originZ,
                         float inverseZ, float tNear, float tFar)
{
    const float8 planesXY = (float8)(node[0], node[1]);
    // plane * inverse - origin * inverse: one fused multiply-add per lane, the
    // origin's products being the same for every node of the loop
    const float8 tXY = planesXY * inverseXY - originXY * inverseXY;
    const float4 tZ = node[2] * inverseZ - originZ * inverseZ;
    // Lanes of tXY.even/odd: (c0 x, c0 y, c1 x, c1 y) at the min and max
    // planes. The ray meets the min plane first where its reciprocal is not
    // negative: a blend on the (loop-invariant) signs instead of min and max.
    const int4 backwardXY = inverseXY.even < 0.0f;
    const int2 backwardZ = (float2)(inverseZ) < 0.0f;
    const float4 nearXY = select(tXY.even, tXY.odd, backwardXY);
    const float4 farXY = select(tXY.odd, tXY.even, backwardXY);
    const float2 nearZ = select(tZ.even, tZ.odd, backwardZ);
    const float2 farZ = select(tZ.odd, tZ.even, backwardZ);
    const float2 enter = MAX_SELECT(MAX_SELECT(nearXY.even, nearXY.odd), MAX_SELECT(nearZ, (float2)(tNear)));
    const float2 exit = MIN_SELECT(MIN_SELECT(farXY.even, farXY.odd), MIN_SELECT(farZ, (float2)(tFar)));
    return (float4)(enter, exit);
}

// Closest hit of the ray among the triangles of a BVH whose root is at slot
// root. Entries of the index list are triangle numbers.
void TraverseBVH(__global const float4* nodes, __global const int* indices, __global const float4* transforms,
                 int root, const Ray* ray, Hit* hit)
{
    const float3 inverse = (float3)(SafeReciprocal(ray->direction.x), SafeReciprocal(ray->direction.y),
                                    SafeReciprocal(ray->direction.z));
    const float8 originXY = (float8)(ray->origin.xxyy, ray->origin.xxyy);
    const float8 inverseXY = (float8)(inverse.xxyy, inverse.xxyy);
    const float tNear = ray->origin.w;

    // Pending nodes with their entry distance. A pushed node's link word is
    // read at push time: the load overlaps the work on the nearer child, and
    // brings the node's line into the cache before it is popped.
    int stackNodes[TRAVERSAL_STACK_SIZE];
    int2 stackLinks[TRAVERSAL_STACK_SIZE];
    float stackEnter[TRAVERSAL_STACK_SIZE];
    int depth = 0;
    int slot = root;
    int2 link = as_int2(nodes[BVH_NODE_FLOAT4S * slot + 3].xy);
    for (;;)
    {
        __global const float4* node = nodes + BVH_NODE_FLOAT4S * slot;
        int next = -1;
        if (link.y != 0)
        {
            // Leaf: the one place where triangles are tested
            IntersectEntries(transforms, indices, link.x, link.x + abs(link.y), ray, hit);
        }
        else
        {
            const float4 t = BVHChildDistances(node, originXY, inverseXY, ray->origin.z, inverse.z, tNear, hit->t);
            const bool hitFirst = t.s0 <= t.s2;
            const bool hitSecond = t.s1 <= t.s3;
            if (hitFirst && hitSecond)
            {
                // Nearer child now, the other one later
                const bool secondNearer = t.s1 < t.s0;
                next = secondNearer ? link.x : slot + 1;
                const int later = secondNearer ? slot + 1 : link.x;
                stackNodes[depth] = later;
                stackLinks[depth] = as_int2(nodes[BVH_NODE_FLOAT4S * later + 3].xy);
                stackEnter[depth] = secondNearer ? t.s0 : t.s1;
                ++depth;
            }
            else if (hitFirst)
                next = slot + 1;
            else if (hitSecond)
                next = link.x;
            if (next >= 0)
                link = as_int2(nodes[BVH_NODE_FLOAT4S * next + 3].xy);
        }
        // Nothing below this node: the nearest pending node still in reach
        while (next < 0 && depth > 0)
        {
            --depth;
            if (stackEnter[depth] <= hit->t)
            {
                next = stackNodes[depth];
                link = stackLinks[depth];
            }
        }
        if (next < 0)
            return;
        slot = next;
    }
}

// Mirror of KDNode (Lumivex/Graph/Trees/KDTree.h), 8 bytes as a uint2:
//   x: interior: split position (float bits); leaf: first index entry
//   y: bits 0-1 split axis or 3 for a leaf; bits 2-31 interior: slot of the
//      child above the split (below is the next slot); leaf: entry count
#define KD_LEAF_AXIS 3u

// Closest hit of the ray among the triangles of a KD-tree with box
// (boxMin, boxMax). Cells are visited front to back, so the search ends at
// the first cell that contains the closest hit found so far.
void TraverseKDTree(__global const uint2* nodes, __global const int* indices, __global const float4* transforms,
                    float4 boxMin, float4 boxMax, const Ray* ray, Hit* hit)
{
    const float4 inverse = (float4)(SafeReciprocal(ray->direction.x), SafeReciprocal(ray->direction.y),
                                    SafeReciprocal(ray->direction.z), 0.0f);
    const float4 o = ray->origin;
    const float4 d = ray->direction;

    // Span of the ray inside the tree's box
    const float4 t0 = (boxMin - o) * inverse;
    const float4 t1 = (boxMax - o) * inverse;
    const float4 near3 = MIN_SELECT(t0, t1);
    const float4 far3 = MAX_SELECT(t0, t1);
    float tMin = MAX_SELECT(MAX_SELECT(near3.x, near3.y), MAX_SELECT(near3.z, ray->origin.w));
    float tMax = MIN_SELECT(MIN_SELECT(far3.x, far3.y), MIN_SELECT(far3.z, hit->t));
    if (tMin > tMax)
        return;

    // Origin, direction and reciprocal along each axis, one load per split
    // instead of three selects on the axis
    const float4 rayAlongAxis[3] = {(float4)(o.x, d.x, inverse.x, 0.0f), (float4)(o.y, d.y, inverse.y, 0.0f),
                                    (float4)(o.z, d.z, inverse.z, 0.0f)};

    int stackNodes[TRAVERSAL_STACK_SIZE];
    float2 stackSpan[TRAVERSAL_STACK_SIZE];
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
            const int end = first + (int)(node.y >> 2);
            IntersectEntries(transforms, indices, first, end, ray, hit);
            if (hit->t <= tMax)
                return; // the closest hit lies in this cell; later cells are farther
        }
        else
        {
            const float split = as_float(node.x);
            const float4 alongAxis = rayAlongAxis[axis];
            const float originAxis = alongAxis.x;
            const float directionAxis = alongAxis.y;
            const float inverseAxis = alongAxis.z;
            const float tPlane = (split - originAxis) * inverseAxis;
            const bool belowFirst = originAxis < split || (originAxis == split && directionAxis <= 0.0f);
            const uint firstChild = belowFirst ? slot + 1 : node.y >> 2;
            const uint secondChild = belowFirst ? node.y >> 2 : slot + 1;
            descend = true;
            if (tPlane > tMax || tPlane <= 0.0f)
                slot = firstChild;
            else if (tPlane < tMin)
                slot = secondChild;
            else
            {
                // Both sides: the near one now, the far one later
                stackNodes[depth] = (int)secondChild;
                stackSpan[depth] = (float2)(tPlane, tMax);
                ++depth;
                slot = firstChild;
                tMax = tPlane;
            }
        }
        if (descend)
            continue;
        // Next pending cell, unless the hit is already nearer than it
        if (depth == 0)
            return;
        --depth;
        if (hit->t < stackSpan[depth].x)
            return;
        slot = (uint)stackNodes[depth];
        tMin = stackSpan[depth].x;
        tMax = MIN_SELECT(stackSpan[depth].y, hit->t);
    }
}

// KD-tree traversal; 2-D launch over dimensions.
// nodes: KDNode records; indices: int32 triangle numbers; pmin/pmax: tree box.
__kernel void TraceSpatial(__global const float4* transforms, __global const Ray* rays, __global float4* pixels,
                           __global const uint2* nodes, __global const int* indices, float4 pmin, float4 pmax,
                           int trisCount, int raysCount, int2 dimensions)
{
    const int pixel = PixelIndex2D(dimensions);
    if (pixel < 0)
        return;
    const Ray ray = LoadRay(rays, pixel);
    Hit hit = NoHit(&ray);
    TraverseKDTree(nodes, indices, transforms, pmin, pmax, &ray, &hit);
    pixels[pixel] = ShadeFaceWhite(transforms, &ray, &hit);
}

// BVH traversal; 2-D launch over dimensions.
// nodes: FlatBVHNode records (64 bytes, root at slot 0); indices: int32 triangle numbers.
__kernel void TraceBVH(__global const float4* transforms, __global const Ray* rays, __global float4* pixels,
                       __global const float4* nodes, __global const int* indices, int trisCount, int raysCount,
                       int2 dimensions)
{
    const int pixel = PixelIndex2D(dimensions);
    if (pixel < 0)
        return;
    const Ray ray = LoadRay(rays, pixel);
    Hit hit = NoHit(&ray);
    TraverseBVH(nodes, indices, transforms, 0, &ray, &hit);
    pixels[pixel] = ShadeFaceWhite(transforms, &ray, &hit);
}

// ---------------------------------------------------------------------------
// Two-level traversal ("TraceMultiLevel"): the top-level BVH over the
// instances' world boxes, whose leaves name instances by index entry, and
// below each instance its node's BVH, traversed in node space. Records:
//   FlatBVHNode     as above; top-level leaves carry negated counts
//   InstanceRecord  5 float4: int root slot in x (-1: a node without
//                   triangles), then the world-to-node matrix as four groups
//                   (Lumivex/Aggregates/InstanceRecord.h)
//   TriangleRecord  15 float4 (Lumivex/Scene/TriangleRecord.h)

#define INSTANCE_FLOAT4S 5
#define TRIANGLE_RECORD_FLOAT4S 15


// The world ray carried into an instance's node space by its world-to-node
// matrix. The direction is not renormalised, so t keeps measuring along the
// world ray and hits in different instances compare directly.
Ray IntoInstance(__global const float4* instance, const Ray* world)
{
    const float4 g0 = instance[1], g1 = instance[2], g2 = instance[3], g3 = instance[4];
    const float3 o = world->origin.xyz, d = world->direction.xyz;
    Ray carried;
    carried.origin = (float4)(o.x * g0.xyz + o.y * g1.xyz + o.z * g2.xyz + g3.xyz, world->origin.w);
    carried.direction = (float4)(d.x * g0.xyz + d.y * g1.xyz + d.z * g2.xyz, world->direction.w);
    return carried;
}

// Colour of texture textureId at (u, v): the coordinates wrap inside the
// texture's atlas rectangle (u offset, v offset, u scale, v scale). Nearest
// texel: filtered image reads cost several times more on the CPU device.
float4 AtlasColour(__read_only image2d_t atlas, __global const float4* rectangles, int textureId, float2 uv)
{
    const sampler_t nearest = CLK_NORMALIZED_COORDS_TRUE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_NEAREST;
    const float4 rectangle = rectangles[textureId];
    const float2 wrapped = uv - floor(uv);
    return read_imagef(atlas, nearest, rectangle.xy + wrapped * rectangle.zw);
}

// Shading of a two-level hit: the triangle's interpolated normal carried to
// world space by the transpose of the instance's world-to-node matrix (the
// inverse transpose of its transformation), and its interpolated (u, v) looked
// up in the atlas; white for a negative texture id.
float4 ShadeInstanceHit(__global const float4* transforms, __global const float4* instances,
                        __global const float4* triangles, __read_only image2d_t atlas,
                        __global const float4* rectangles, const Ray* world, const Hit* hit, int instance)
{
    if (hit->triangle < 0)
        return BACKGROUND_COLOUR;
    __global const float4* record = triangles + TRIANGLE_RECORD_FLOAT4S * hit->triangle;
    const float w = 1.0f - hit->u - hit->v;

    float3 normal = hit->u * record[3].xyz + hit->v * record[4].xyz + w * record[5].xyz;
    if (!(dot(normal, normal) > 1e-20f))
        normal = FaceNormal(transforms, hit->triangle).xyz; // the record carries no normals
    __global const float4* toNode = instances + INSTANCE_FLOAT4S * instance + 1;
    float3 worldNormal = (float3)(dot(toNode[0].xyz, normal), dot(toNode[1].xyz, normal), dot(toNode[2].xyz, normal));
    // Renormalise only what needs it: a unit normal under a rigid placement
    // then shades exactly as the single-level kinds shade it.
    const float length2 = dot(worldNormal, worldNormal);
    if (fabs(length2 - 1.0f) > 1e-6f)
        worldNormal *= rsqrt(length2);

    const int textureId = as_int(record[12].z);
    float4 albedo = WHITE;
    if (textureId >= 0)
    {
        const float2 uv = hit->u * record[12].xy + hit->v * record[13].xy + w * record[14].xy;
        albedo = AtlasColour(atlas, rectangles, textureId, uv);
    }
    return Shade(world, hit, (float4)(worldNormal, 0.0f), albedo);
}

// Closest hit among the instances of a top-level leaf: each instance's node
// tree is traversed by TraverseBVH with the ray carried into node space.
// Records in *hitInstance the instance of a closer hit.
void TraceLeafInstances(__global const float4* nodes, __global const int* indices,
                        __global const float4* transforms, __global const float4* instances, int first, int count,
                        const Ray* world, Hit* hit, int* hitInstance)
{
    for (int entry = first; entry < first + count; ++entry)
    {
        const int instance = indices[entry];
        __global const float4* record = instances + INSTANCE_FLOAT4S * instance;
        const int root = as_int(record[0].x);
        if (root < 0)
            continue; // a node without triangles
        const Ray carried = IntoInstance(record, world);
        const float before = hit->t;
        TraverseBVH(nodes, indices, transforms, root, &carried, hit);
        if (hit->t < before)
            *hitInstance = instance;
    }
}

// Two-level traversal; 2-D launch over dimensions. The top-level tree is
// walked like TraceBVH's (explicit stack, nearer child first, pending children
// dropped once the closest hit is nearer than their boxes), with its leaves as
// the one place where instances are entered.
__kernel void TraceMultiLevel(__global const float4* transforms, __global const Ray* rays, __global float4* pixels,
                              __global const float4* nodes, __global const int* indices,
                              __global const float4* instances, __global const float4* triangles, int trisCount,
                              int raysCount, int2 dimensions, __read_only image2d_t atlas,
                              __global const float4* rectangles)
{
    const int pixel = PixelIndex2D(dimensions);
    if (pixel < 0)
        return;
    const Ray world = LoadRay(rays, pixel);
    Hit hit = NoHit(&world);
    int hitInstance = -1;

    const float3 inverse = (float3)(SafeReciprocal(world.direction.x), SafeReciprocal(world.direction.y),
                                    SafeReciprocal(world.direction.z));
    const float8 originXY = (float8)(world.origin.xxyy, world.origin.xxyy);
    const float8 inverseXY = (float8)(inverse.xxyy, inverse.xxyy);
    int stackNodes[TRAVERSAL_STACK_SIZE];
    float stackEnter[TRAVERSAL_STACK_SIZE];
    int depth = 0;
    int slot = 0; // top-level root
    for (;;)
    {
        __global const float4* node = nodes + BVH_NODE_FLOAT4S * slot;
        const int4 link = as_int4(node[3]);
        int next = -1;
        if (link.y != 0)
        {
            // Leaf (count negated at the top level): enter its instances
            TraceLeafInstances(nodes, indices, transforms, instances, link.x, -link.y, &world, &hit, &hitInstance);
        }
        else
        {
            const float4 t = BVHChildDistances(node, originXY, inverseXY, world.origin.z, inverse.z, world.origin.w,
                                               hit.t);
            const bool hitFirst = t.s0 <= t.s2;
            const bool hitSecond = t.s1 <= t.s3;
            if (hitFirst && hitSecond)
            {
                const bool secondNearer = t.s1 < t.s0;
                next = secondNearer ? link.x : slot + 1;
                stackNodes[depth] = secondNearer ? slot + 1 : link.x;
                stackEnter[depth] = secondNearer ? t.s0 : t.s1;
                ++depth;
            }
            else if (hitFirst)
                next = slot + 1;
            else if (hitSecond)
                next = link.x;
        }
        while (next < 0 && depth > 0)
        {
            --depth;
            if (stackEnter[depth] <= hit.t)
                next = stackNodes[depth];
        }
        if (next < 0)
            break;
        slot = next;
    }

    pixels[pixel] = ShadeInstanceHit(transforms, instances, triangles, atlas, rectangles, &world, &hit, hitInstance);
}
