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
// along the original ray. Records the hit in *hit when it is closer than
// hit->t and beyond the ray's near distance; returns whether it did.
bool IntersectTriangle(__global const float4* transforms, int triangle, const Ray* ray, Hit* hit)
{
    __global const float4* w = transforms + 3 * triangle;
    const float4 row2 = w[0];
    const float4 row0 = w[1];
    const float4 row1 = w[2];
    const float3 o = ray->origin.xyz;
    const float3 d = ray->direction.xyz;

    const float dz = dot(row2.xyz, d);
    if (dz == 0.0f)
        return false; // parallel to the plane
    const float t = (row2.w - dot(row2.xyz, o)) / dz;
    if (!(t > ray->origin.w && t < hit->t))
        return false;
    const float u = dot(row0.xyz, o) + row0.w + t * dot(row0.xyz, d);
    const float v = dot(row1.xyz, o) + row1.w + t * dot(row1.xyz, d);
    if (u < 0.0f || v < 0.0f || u + v > 1.0f)
        return false;

    hit->t = t;
    hit->triangle = triangle;
    hit->u = u;
    hit->v = v;
    return true;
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
    for (int triangle = 0; triangle < trisCount; ++triangle)
        IntersectTriangle(transforms, triangle, &ray, &hit);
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
    const float8 tXY = (planesXY - originXY) * inverseXY;
    const float4 tZ = (node[2] - originZ) * inverseZ;
    // Lanes of tXY.even/odd: (c0 x, c0 y, c1 x, c1 y) at the min and max planes.
    const float4 nearXY = MIN_SELECT(tXY.even, tXY.odd);
    const float4 farXY = MAX_SELECT(tXY.even, tXY.odd);
    const float2 nearZ = MIN_SELECT(tZ.even, tZ.odd);
    const float2 farZ = MAX_SELECT(tZ.even, tZ.odd);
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

    int stackNodes[TRAVERSAL_STACK_SIZE];
    float stackEnter[TRAVERSAL_STACK_SIZE];
    int depth = 0;
    int slot = root;
    for (;;)
    {
        __global const float4* node = nodes + BVH_NODE_FLOAT4S * slot;
        const int4 link = as_int4(node[3]);
        int next = -1;
        if (link.y != 0)
        {
            // Leaf: the one place where triangles are tested
            const int first = link.x;
            const int end = first + abs(link.y);
            for (int entry = first; entry < end; ++entry)
                IntersectTriangle(transforms, indices[entry], ray, hit);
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
                stackNodes[depth] = secondNearer ? slot + 1 : link.x;
                stackEnter[depth] = secondNearer ? t.s0 : t.s1;
                ++depth;
            }
            else if (hitFirst)
                next = slot + 1;
            else if (hitSecond)
                next = link.x;
        }
        // Nothing below this node: the nearest pending node still in reach
        while (next < 0 && depth > 0)
        {
            --depth;
            if (stackEnter[depth] <= hit->t)
                next = stackNodes[depth];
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
            for (int entry = first; entry < end; ++entry)
                IntersectTriangle(transforms, indices[entry], ray, hit);
            if (hit->t <= tMax)
                return; // the closest hit lies in this cell; later cells are farther
        }
        else
        {
            const float split = as_float(node.x);
            const float originAxis = axis == 0 ? o.x : (axis == 1 ? o.y : o.z);
            const float directionAxis = axis == 0 ? d.x : (axis == 1 ? d.y : d.z);
            const float inverseAxis = axis == 0 ? inverse.x : (axis == 1 ? inverse.y : inverse.z);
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
// Two-level traversal ("TraceMultiLevel"). Records, declared on the host:
//   FlatBVHNode     4 float4: child 0 (min.x, max.x, min.y, max.y), child 1 the
//                   same, (c0 min.z, c0 max.z, c1 min.z, c1 max.z), then int
//                   (offset, count, axis, unused); a leaf has count != 0, negated
//                   in the top-level tree. Lumivex/Graph/Trees/BVH.h
//   InstanceRecord  5 float4: int root slot in x, then the world-to-node matrix
//                   as four groups. Lumivex/Aggregates/InstanceRecord.h

#define FLOATS4_PER_NODE 4
#define FLOATS4_PER_INSTANCE 5
#define FLOATS4_PER_TRIANGLE 15
#define TRAVERSAL_STACK_SIZE 96
// Stack items: node slots (>= 0), or one of these markers.
#define LEAVE_INSTANCE (-1)              // the ray goes back to world space
#define ENTER_ENTRY(entry) (-2 - (entry)) // enter the instance named by index entry `entry`
#define ENTRY_OF(item) (-2 - (item))
#define NO_NODE (-1)

// Compare-selects: PoCL's fmin/fmax keep their NaN handling under fast-math
// and are slower in this loop.
#define MIN_F(a, b) ((a) < (b) ? (a) : (b))
#define MAX_F(a, b) ((a) > (b) ? (a) : (b))

// The programs build with -cl-finite-math-only, so nothing here may rely on
// infinities: a missed box is FLT_MAX, larger than any entry distance (those
// stay below tFar, at most 1e30), and zero direction components are nudged so
// that their reciprocals stay finite.
#define MISSED_BOX FLT_MAX

// Ray parameter where the ray enters the box, or MISSED_BOX when it misses the
// box or enters it only beyond tFar. originScaled = origin * invDirection.
float EnterBox(float2 x, float2 y, float2 z, float3 invDirection, float3 originScaled, float tNear, float tFar)
{
    const float x0 = x.s0 * invDirection.x - originScaled.x, x1 = x.s1 * invDirection.x - originScaled.x;
    const float y0 = y.s0 * invDirection.y - originScaled.y, y1 = y.s1 * invDirection.y - originScaled.y;
    const float z0 = z.s0 * invDirection.z - originScaled.z, z1 = z.s1 * invDirection.z - originScaled.z;
    const float enter = MAX_F(MAX_F(MIN_F(x0, x1), MIN_F(y0, y1)), MAX_F(MIN_F(z0, z1), tNear));
    const float leave = MIN_F(MIN_F(MAX_F(x0, x1), MAX_F(y0, y1)), MIN_F(MAX_F(z0, z1), tFar));
    return enter <= leave ? enter : MISSED_BOX;
}

// The ray as one space sees it: the ray itself plus what the box test needs.
typedef struct
{
    Ray ray;
    float3 invDirection;
    float3 originScaled;
} SpaceRay;

SpaceRay MakeSpaceRay(float4 origin, float4 direction)
{
    SpaceRay space;
    space.ray.origin = origin;
    space.ray.direction = direction;
    const float3 tiny = (float3)(1e-20f);
    const float3 safe = select(direction.xyz, copysign(tiny, direction.xyz), isless(fabs(direction.xyz), tiny));
    space.invDirection = 1.0f / safe;
    space.originScaled = origin.xyz * space.invDirection;
    return space;
}

// The world ray carried into an instance's node space by its world-to-node
// matrix. The direction is not renormalised, so t keeps measuring along the
// world ray and hits of different instances compare directly.
SpaceRay IntoInstance(__global const float4* instance, const Ray* world)
{
    const float4 g0 = instance[1], g1 = instance[2], g2 = instance[3], g3 = instance[4];
    const float3 o = world->origin.xyz, d = world->direction.xyz;
    const float3 origin = o.x * g0.xyz + o.y * g1.xyz + o.z * g2.xyz + g3.xyz;
    const float3 direction = d.x * g0.xyz + d.y * g1.xyz + d.z * g2.xyz;
    return MakeSpaceRay((float4)(origin, world->origin.w), (float4)(direction, world->direction.w));
}

// Colour of texture textureId at (u, v): the coordinates wrap inside the
// texture's atlas rectangle (u offset, v offset, u scale, v scale).
float4 AtlasColour(__read_only image2d_t atlas, __global const float4* rectangles, int textureId, float2 uv)
{
    const sampler_t nearest = CLK_NORMALIZED_COORDS_TRUE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_NEAREST;
    const float4 rectangle = rectangles[textureId];
    const float2 wrapped = uv - floor(uv);
    return read_imagef(atlas, nearest, rectangle.xy + wrapped * rectangle.zw);
}

// Shading of a two-level hit: the triangle's interpolated normal carried to
// world space by the transpose of the instance's world-to-node matrix, and its
// interpolated (u, v) looked up in the atlas (white without a texture).
float4 ShadeInstanceHit(__global const float4* transforms, __global const float4* instances,
                        __global const float4* triangles, __read_only image2d_t atlas,
                        __global const float4* rectangles, const Ray* world, const Hit* hit, int instance)
{
    if (hit->triangle < 0)
        return BACKGROUND_COLOUR;
    __global const float4* record = triangles + FLOATS4_PER_TRIANGLE * hit->triangle;
    const float w = 1.0f - hit->u - hit->v;

    float3 normal = hit->u * record[3].xyz + hit->v * record[4].xyz + w * record[5].xyz;
    if (!(dot(normal, normal) > 1e-20f))
        normal = FaceNormal(transforms, hit->triangle).xyz; // the record carries no normals
    __global const float4* toNode = instances + FLOATS4_PER_INSTANCE * instance + 1;
    const float3 worldNormal =
        normalize((float3)(dot(toNode[0].xyz, normal), dot(toNode[1].xyz, normal), dot(toNode[2].xyz, normal)));

    const int textureId = as_int(record[12].z);
    float4 albedo = WHITE;
    if (textureId >= 0)
    {
        const float2 uv = hit->u * record[12].xy + hit->v * record[13].xy + w * record[14].xy;
        albedo = AtlasColour(atlas, rectangles, textureId, uv);
    }
    return Shade(world, hit, (float4)(worldNormal, 0.0f), albedo);
}

// Top-level tree over the instances' world boxes, each leaf naming instances
// by index entry; below each instance its node tree, traversed in node space.
// One explicit stack per work-item holds both levels: entering an instance
// pushes LEAVE_INSTANCE under the node tree's items, so popping it returns the
// ray to world space. Nearer child first; triangles are tested at a single
// site (bottom leaves), which keeps PoCL's loop tight.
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
    const SpaceRay worldSpace = MakeSpaceRay(world.origin, world.direction);
    SpaceRay space = worldSpace;
    Hit hit = NoHit(&world);
    int hitInstance = -1;
    int instance = -1;

    int stack[TRAVERSAL_STACK_SIZE];
    int stackSize = 0;
    int node = 0; // top-level root
    for (;;)
    {
        if (node == NO_NODE)
        {
            if (stackSize == 0)
                break;
            const int item = stack[--stackSize];
            if (item == LEAVE_INSTANCE)
            {
                space = worldSpace;
                instance = -1;
                continue;
            }
            if (item >= 0)
            {
                node = item;
            }
            else
            {
                // Further instances of a top-level leaf that held several.
                instance = indices[ENTRY_OF(item)];
                __global const float4* record = instances + FLOATS4_PER_INSTANCE * instance;
                node = as_int(record[0].x);
                if (node < 0 || stackSize >= TRAVERSAL_STACK_SIZE)
                {
                    node = NO_NODE;
                    instance = -1;
                    continue;
                }
                stack[stackSize++] = LEAVE_INSTANCE;
                space = IntoInstance(record, &world);
            }
        }

        __global const float4* n = nodes + FLOATS4_PER_NODE * node;
        const int4 meta = as_int4(n[3]); // offset, count, axis, unused
        if (meta.y == 0)
        {
            // Interior: visit the children the ray enters before the closest hit, nearer first.
            const float4 c0 = n[0], c1 = n[1], z = n[2];
            const float t0 = EnterBox(c0.s01, c0.s23, z.s01, space.invDirection, space.originScaled,
                                      space.ray.origin.w, hit.t);
            const float t1 = EnterBox(c1.s01, c1.s23, z.s23, space.invDirection, space.originScaled,
                                      space.ray.origin.w, hit.t);
            const int first = node + 1, second = meta.x;
            if (t0 < MISSED_BOX && t1 < MISSED_BOX)
            {
                const bool secondNearer = t1 < t0;
                node = secondNearer ? second : first;
                if (stackSize < TRAVERSAL_STACK_SIZE)
                    stack[stackSize++] = secondNearer ? first : second;
            }
            else
                node = t0 < MISSED_BOX ? first : (t1 < MISSED_BOX ? second : NO_NODE);
            continue;
        }
        if (meta.y < 0)
        {
            // Top-level leaf: enter its first instance now, the others later.
            for (int k = -meta.y - 1; k >= 1; --k)
                if (stackSize < TRAVERSAL_STACK_SIZE)
                    stack[stackSize++] = ENTER_ENTRY(meta.x + k);
            instance = indices[meta.x];
            __global const float4* record = instances + FLOATS4_PER_INSTANCE * instance;
            node = as_int(record[0].x);
            if (node < 0 || stackSize >= TRAVERSAL_STACK_SIZE)
            {
                node = NO_NODE; // a node without triangles
                instance = -1;
                continue;
            }
            stack[stackSize++] = LEAVE_INSTANCE;
            space = IntoInstance(record, &world);
            continue;
        }

        // Node-tree leaf: the one place where triangles are tested.
        for (int i = 0; i < meta.y; ++i)
            if (IntersectTriangle(transforms, indices[meta.x + i], &space.ray, &hit))
                hitInstance = instance;
        node = NO_NODE;
    }

    pixels[pixel] = ShadeInstanceHit(transforms, instances, triangles, atlas, rectangles, &world, &hit, hitInstance);
}
